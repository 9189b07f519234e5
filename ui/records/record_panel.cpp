/*
 * Builds the "Whole Orbit Data" frame, three channels to a row, each with a radio button, a
 * read-only value box and a unit label. It keeps their laid-out rectangles so that a narrower
 * frame is always placed from the original layout. Clicks in the exclusive button group become
 * ChannelChosen, or ChannelToggled when the mouse release held Ctrl; + or Insert on a button also
 * toggles. A box's colour comes from two pieces of state, the chosen channels and the limit
 * levels. Colour combines them whenever either changes. The event filter on the frame calls
 * Squeeze on every resize.
 */
#include "ui/records/record_panel.h"

#include "core/limit_watch.h"
#include "core/time_text.h"
#include "ui/common/anchored_placement.h"
#include "ui/common/text_fit.h"
#include "ui/common/widget_style.h"

#include <QButtonGroup>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>

#include <algorithm>
#include <utility>

namespace tarvolin {
namespace {

// Pale yellow behind the boxes of chosen channels that are inside their limits.
const QColor kHighlight(255, 255, 192);
// The widest value: four digits and two decimals with a sign. The layout was made for a
// narrower font than the platform's, so all nine boxes take the largest font it fits.
const QString kWidestValue = "-8888.88";
// FontFitting shrinks the value font no further than this point size.
constexpr double kSmallestValuePoints = 6.0;
// Pixels kept between a channel's unit and the next channel's name in a narrow window.
constexpr int kNarrowestColumnGap = 4;

// Beyond a limit: amber with black text for a warning, red with white text for an alarm.
const QColor kWarning(255, 191, 0);
const QColor kAlarm(200, 0, 0);

// The text colour falls back to black, so a box that leaves the alarm state also loses its white
// text.
void SetBoxColour(QLineEdit* box, const QColor& colour, const QColor& text = Qt::black) {
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, colour);
    palette.setColor(QPalette::Text, text);
    box->setPalette(palette);
}

} // namespace

RecordPanel::RecordPanel(QWidget* client, AnchoredPlacement& placement, char separator)
    : QObject(client), recordGroup_(new QGroupBox("Whole Orbit Data", client)),
      recordTimeLabel_(Label(client, TwipsRect(7680, 1440, 2415, 255))), separator_(separator) {
    recordGroup_->setObjectName("recordGroup");
    recordGroup_->setGeometry(TwipsRect(120, 120, 10095, 1215));
    recordGroup_->setFont(SansFont(8.25, true));
    auto* channelButtonGroup = new QButtonGroup(this);
    channelButtonGroup->setObjectName("channelButtonGroup");
    for (int i = 0; i < kChannelCount; ++i) {
        const auto index = static_cast<std::size_t>(i);
        // Grid position: channel 4 is row 1, column 1, with top at 600 twips, button at 3480, box
        // at 5400 and unit at 6240.
        const int row = i / 3;
        const int column = i % 3;
        const int top = 360 + 240 * row;
        const Channel& channel = kChannelTable[index];
        auto* button = new QRadioButton(Qs(channel.name), recordGroup_);
        button->setObjectName(QString("channelButton%1").arg(i));
        button->setGeometry(TwipsRect(120 + 3360 * column, top, 1815, 255));
        button->setFont(SansFont(8.25));
        // Each button's id is its channel index, so idClicked reports the channel directly.
        channelButtonGroup->addButton(button, i);
        // The filter sees this button's key presses and mouse releases.
        button->installEventFilter(this);
        channelButtons_[index] = button;
        QLineEdit* box = ReadOnlyBox(recordGroup_, TwipsRect(2040 + 3360 * column, top, 735, 285));
        box->setObjectName(QString("valueBox%1").arg(i));
        box->setFont(SansFont(8.25));
        SetColours(box, Qt::white, Qt::black);
        valueBoxes_[index] = box;
        QLabel* unit = Label(recordGroup_, TwipsRect(2880 + 3360 * column, top + 30, 375, 255));
        unit->setObjectName(QString("unitLabel%1").arg(i));
        unit->setFont(SansFont(8.25));
        unit->setText(Qs(channel.unit));
        unitLabels_[index] = unit;
        // Squeeze always starts from these rectangles rather than from the current geometry, so
        // repeated resizes do not add up.
        buttonPlaces_[index] = button->geometry();
        boxPlaces_[index] = box->geometry();
        unitPlaces_[index] = unit->geometry();
    }
    // The width the twips layout gives; any shortfall below it is what Squeeze takes away.
    laidOutWidth_ = recordGroup_->width();
    recordGroup_->installEventFilter(this);
    placement.Add(recordGroup_, Anchor::Left | Anchor::Top | Anchor::Right);
    placement.Add(recordTimeLabel_, Anchor::Top | Anchor::Right);
    connect(channelButtonGroup, &QButtonGroup::idClicked, this, [this](int channel) {
        // std::exchange reads the flag and clears it, so Ctrl counts only for the click that set
        // it.
        if (std::exchange(controlClick_, false)) {
            emit ChannelToggled(channel);
        } else {
            emit ChannelChosen(channel);
        }
    });
    recordTimeLabel_->setObjectName("recordTimeLabel");
    recordTimeLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // This runs after every box exists, since all of them take the fitted font.
    FitValueFont();
}

void RecordPanel::FitValueFont() {
    // The first box stands for all of them, since every box has the same size and font.
    const QFont valueFont =
        FontFitting(valueBoxes_.front()->font(), kWidestValue,
                    LineEditTextRoom(valueBoxes_.front()), kSmallestValuePoints);
    for (QLineEdit* box : valueBoxes_) {
        box->setFont(valueFont);
    }
}

bool RecordPanel::eventFilter(QObject* watched, QEvent* event) {
    // + (or Insert) on a channel's name adds it to the chart or takes it away, as Ctrl+click does.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Only the channel buttons are searched; for the frame, which is also watched, the search
        // ends at end().
        const auto button = std::find(channelButtons_.begin(), channelButtons_.end(), watched);
        if (button != channelButtons_.end() && (key == Qt::Key_Plus || key == Qt::Key_Insert)) {
            emit ChannelToggled(static_cast<int>(button - channelButtons_.begin()));
            // Returning true consumes the key, so the button does not handle it as well.
            return true;
        }
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        // The button reports its click while this release is handled.
        controlClick_ = static_cast<QMouseEvent*>(event)->modifiers().testFlag(Qt::ControlModifier);
    }
    if (watched == recordGroup_ && event->type() == QEvent::Resize) {
        // Clamped at 0: a frame at or above its laid-out width puts everything back in its
        // original place.
        Squeeze(std::max(0, laidOutWidth_ - recordGroup_->width()));
    }
    // Every event still reaches its widget.
    return false;
}

int RecordPanel::MostSqueeze() const {
    int widestName = 0;
    for (const QRadioButton* button : channelButtons_) {
        widestName = std::max(widestName, button->sizeHint().width());
    }
    // The empty pixels between column 0's unit (right() is its last pixel) and column 1's button,
    // less the gap that must be kept.
    const int columnGap =
        buttonPlaces_[1].left() - unitPlaces_[0].right() - 1 - kNarrowestColumnGap;
    const int nameRoom = std::max(0, buttonPlaces_[0].width() - widestName);
    // Two gaps between columns and three names, so each name's spare room counts three times.
    return 2 * std::max(0, columnGap) + 3 * nameRoom;
}

void RecordPanel::Squeeze(int pixels) {
    // The three columns move closer (the two gaps between them give way first), then each
    // column's name gets narrower and the box and unit follow it.
    const int columnGap =
        std::max(0, buttonPlaces_[1].left() - unitPlaces_[0].right() - 1 - kNarrowestColumnGap);
    // The gaps absorb up to half the squeeze each. The rest is split over three names, rounded up:
    // with 50 pixels and a 20-pixel gap, closer is 20 and narrower is (50 − 40 + 2) / 3 = 4.
    const int closer = std::min(pixels / 2, columnGap);
    const int narrower = (pixels - 2 * closer + 2) / 3;
    for (int i = 0; i < kChannelCount; ++i) {
        const auto index = static_cast<std::size_t>(i);
        // Column 0 stays put, column 1 moves by closer+narrower and column 2 by twice that. In the
        // example, column 2's unit moves 48 + 4 = 52 ≥ 50 pixels.
        const int shift = (i % 3) * (closer + narrower);
        channelButtons_[index]->setGeometry(
            buttonPlaces_[index].adjusted(-shift, 0, -shift - narrower, 0));
        valueBoxes_[index]->setGeometry(boxPlaces_[index].translated(-shift - narrower, 0));
        unitLabels_[index]->setGeometry(unitPlaces_[index].translated(-shift - narrower, 0));
    }
}

void RecordPanel::ShowRecord(const TlmRecord* record) {
    if (record == nullptr) {
        for (QLineEdit* box : valueBoxes_) {
            box->clear();
        }
        recordTimeLabel_->clear();
        return;
    }
    const RecordTexts texts = RecordDisplayTexts(*record, separator_);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        valueBoxes_[i]->setText(QString::fromStdString(texts[i]));
        valueBoxes_[i]->setCursorPosition(0); // a text wider than its box shows its start
    }
    // The time is shown with " UTC".
    recordTimeLabel_->setText(QString::fromStdString(RecordTimeText(record->time)) + " UTC");
}

void RecordPanel::ChooseChannel(int channel) {
    ChooseChannels({channel});
}

void RecordPanel::ChooseChannels(const std::vector<int>& channels) {
    // chosen_ is kept for Colour. An empty list checks no button and leaves every box
    // unhighlighted.
    chosen_ = channels;
    if (!channels.empty()) {
        channelButtons_[static_cast<std::size_t>(channels.front())]->setChecked(true);
    }
    Colour();
}

void RecordPanel::ShowLevels(const RecordLevels& levels, const Limits* limits) {
    // Levels count only when limits are given; otherwise a default RecordLevels is stored.
    levels_ = limits != nullptr ? levels : RecordLevels{};
    for (int i = 0; i < kChannelCount; ++i) {
        const LimitLevel level = levels_[static_cast<std::size_t>(i)];
        // A value inside its limits gets an empty tool tip; any other value gets the limit's text.
        valueBoxes_[static_cast<std::size_t>(i)]->setToolTip(
            level == LimitLevel::Inside
                ? QString()
                : QString::fromStdString(BeyondLimitText(*limits, i, level)));
    }
    Colour();
}

void RecordPanel::Colour() {
    for (int i = 0; i < kChannelCount; ++i) {
        const bool chosen = std::find(chosen_.begin(), chosen_.end(), i) != chosen_.end();
        QLineEdit* box = valueBoxes_[static_cast<std::size_t>(i)];
        const LimitLevel level = levels_[static_cast<std::size_t>(i)];
        // Precedence: an alarm wins over a warning, and a warning wins over the chosen-channel
        // highlight.
        if (IsAlarm(level)) {
            SetBoxColour(box, kAlarm, Qt::white);
        } else if (level != LimitLevel::Inside) {
            SetBoxColour(box, kWarning);
        } else {
            SetBoxColour(box, chosen ? kHighlight : Qt::white);
        }
    }
}

// The first checked button wins; with none checked, the battery current channel is returned.
int RecordPanel::ChosenChannel() const {
    for (int i = 0; i < kChannelCount; ++i) {
        if (channelButtons_[static_cast<std::size_t>(i)]->isChecked()) {
            return i;
        }
    }
    return kBatteryCurrentChannel;
}

// The texts are read back from the boxes, so they are empty after ShowRecord(nullptr).
RecordTexts RecordPanel::Texts() const {
    RecordTexts texts;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        texts[i] = valueBoxes_[i]->text().toStdString();
    }
    return texts;
}

QWidget* RecordPanel::LastChannelButton() const {
    return channelButtons_.back();
}

} // namespace tarvolin
