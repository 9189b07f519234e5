/*
 * Builds the record view: for each channel a radio button, a read-only value box and a unit label,
 * three to a row in one group box, plus the record-time label in the client area. ShowRecord fills
 * the boxes from a record using the decimal separator given at construction, or clears them for
 * null. ChooseChannel checks a button and highlights its box, ChosenChannel reads the choice back,
 * and a user's click is reported through ChannelChosen with the channel index. The value font is
 * fitted once, after every box exists.
 */
#include "ui/record_panel.h"

#include "core/time_text.h"
#include "ui/text_fit.h"
#include "ui/widget_style.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace tarvolin {
namespace {

// Pale yellow background that marks the chosen channel's value box.
const QColor kHighlight(255, 255, 192);
// The widest value: four digits and two decimals with a sign. The layout was made for a
// narrower font than the platform's, so all nine boxes take the largest font it fits.
const QString kWidestValue = "-8888.88";
constexpr double kSmallestValuePoints = 6.0;

// Changes only the Base role, the field's background, leaving the text colour set by SetColours.
void SetBoxColour(QLineEdit* box, const QColor& colour) {
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, colour);
    box->setPalette(palette);
}

} // namespace

// Parented to client, so the panel and its button group live as long as the client widget.
RecordPanel::RecordPanel(QWidget* client, char separator)
    : QObject(client), recordGroup_(new QGroupBox("Whole Orbit Data", client)),
      recordTimeLabel_(Label(client, TwipsRect(7680, 1440, 2415, 255))), separator_(separator) {
    recordGroup_->setObjectName("recordGroup");
    recordGroup_->setGeometry(TwipsRect(120, 120, 10095, 1215));
    recordGroup_->setFont(SansFont(8.25, true));
    auto* channelButtonGroup = new QButtonGroup(this);
    channelButtonGroup->setObjectName("channelButtonGroup");
    for (int i = 0; i < kChannelCount; ++i) {
        const auto index = static_cast<std::size_t>(i);
        const int row = i / 3;
        const int column = i % 3;
        const int top = 360 + 240 * row;
        const Channel& channel = kChannelTable[index];
        auto* button = new QRadioButton(Qs(channel.name), recordGroup_);
        button->setObjectName(QString("channelButton%1").arg(i));
        button->setGeometry(TwipsRect(120 + 3360 * column, top, 1815, 255));
        button->setFont(SansFont(8.25));
        channelButtonGroup->addButton(button, i);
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
    }
    connect(channelButtonGroup, &QButtonGroup::idClicked, this, &RecordPanel::ChannelChosen);
    recordTimeLabel_->setObjectName("recordTimeLabel");
    recordTimeLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Runs last, once all the value boxes exist.
    FitValueFont();
}

void RecordPanel::FitValueFont() {
    const QFont valueFont =
        FontFitting(valueBoxes_.front()->font(), kWidestValue,
                    LineEditTextRoom(valueBoxes_.front()), kSmallestValuePoints);
    for (QLineEdit* box : valueBoxes_) {
        box->setFont(valueFont);
    }
}

void RecordPanel::ShowRecord(const TlmRecord* record) {
    // A null record clears every box and the time label.
    if (record == nullptr) {
        for (QLineEdit* box : valueBoxes_) {
            box->clear();
        }
        recordTimeLabel_->clear();
        return;
    }
    // All channel texts are made together, in channel order, with the separator from construction.
    const RecordTexts texts = RecordDisplayTexts(*record, separator_);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        valueBoxes_[i]->setText(QString::fromStdString(texts[i]));
        valueBoxes_[i]->setCursorPosition(0); // a text wider than its box shows its start
    }
    recordTimeLabel_->setText(QString::fromStdString(RecordTimeText(record->time)));
}

// channel must be a valid index; the loop paints the chosen box and sets every other box back to
// white, so afterwards exactly one box is highlighted.
void RecordPanel::ChooseChannel(int channel) {
    // The buttons share one exclusive button group, so checking this one unchecks the others.
    channelButtons_[static_cast<std::size_t>(channel)]->setChecked(true);
    for (int i = 0; i < kChannelCount; ++i) {
        SetBoxColour(valueBoxes_[static_cast<std::size_t>(i)],
                     i == channel ? kHighlight : Qt::white);
    }
}

int RecordPanel::ChosenChannel() const {
    for (int i = 0; i < kChannelCount; ++i) {
        if (channelButtons_[static_cast<std::size_t>(i)]->isChecked()) {
            return i;
        }
    }
    // When no button is checked yet, the battery-current channel is the answer.
    return kBatteryCurrentChannel;
}

// Returns what the boxes display, not values taken from the record.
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
