/*
 * Builds the chart frame, its two labels, the bars box and the View-menu actions on the client
 * widget, and passes drawing, cursor and zoom requests on to the ChannelChart it holds. When
 * seams_.openSettings is set, the constructor restores the time axis and arrangement from
 * settings, and each later choice made through the actions is written back under the same keys.
 * Every draw goes through DrawChannels, which hands the chart the current limits first and then
 * retitles the frame from the channels actually charted. The time-span label is set from the
 * charted points by ShowTimeSpan, or widened record by record by GrowTimeSpan from firstTime_ and
 * lastTime_. GrowTimeSpan therefore relies on those fields already holding the span of the earlier
 * slots unless it starts at slot 1.
 */
#include "ui/chart/chart_view.h"

#include "core/channels.h"
#include "core/time_text.h"
#include "ui/chart/channel_chart.h"
#include "ui/chart/chart_export.h"
#include "ui/common/anchored_placement.h"
#include "ui/common/widget_style.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QSettings>

#include <algorithm>

namespace tarvolin {
namespace {

// The values stored under these keys are the strings that ChooseTimeAxis and ChooseArrangement
// write and that the constructor reads back.
const QString kTimeAxisKey = "chart/timeAxis";
const QString kArrangementKey = "chart/arrangement";

// Call signs come from any bytes a log holds: what cannot be printed shows as ".".
QString PrintableCallSigns(const std::string& callSigns) {
    // Each byte is judged alone, so a multi-byte character becomes one dot per byte; only 0x20 to
    // 0x7E pass, so "AB\x01" shows as "AB.".
    QString text;
    for (const char c : callSigns) {
        const auto code = static_cast<unsigned char>(c);
        text += code >= 0x20 && code < 0x7F ? QChar(code) : QChar('.');
    }
    return text;
}

} // namespace

// receptionTimeLabel_ starts null because its place depends on chart_'s geometry, which is set
// only in the body. The actions are children of this object and the widgets are children of client
// or chartGroup_, so Qt deletes them with those parents.
ChartView::ChartView(QWidget* client, AnchoredPlacement& placement, const UiSeams& seams,
                     char separator)
    : QObject(client), seams_(seams),
      timeSpanLabel_(Label(client, TwipsRect(120, 1440, 5295, 255))),
      callSignsLabel_(Label(client, TwipsRect(5520, 1440, 1935, 255))),
      chartGroup_(new QGroupBox(client)), chart_(new ChannelChart(chartGroup_)),
      receptionTimeLabel_(nullptr), barsCheckBox_(new QCheckBox("B", chartGroup_)),
      saveChartAction_(new QAction("Save &Chart…", this)),
      recordOrderAction_(new QAction("&Record Order", this)),
      timeAction_(new QAction("&Time (UTC)", this)), overlayAction_(new QAction("&Overlay", this)),
      xyAction_(new QAction("&X–Y", this)) {
    timeSpanLabel_->setObjectName("timeSpanLabel");
    timeSpanLabel_->setFont(SansFont(8.25, true));
    SetColours(timeSpanLabel_, client->palette().color(QPalette::Window), Qt::black);
    callSignsLabel_->setObjectName("callSignsLabel");
    SetColours(callSignsLabel_, client->palette().color(QPalette::Window), QColor(0, 0, 128));

    chartGroup_->setObjectName("chartGroup");
    chartGroup_->setGeometry(TwipsRect(120, 1800, 10095, 4335));
    chartGroup_->setFont(SansFont(9.75, true));
    chart_->setObjectName("chart");
    chart_->setGeometry(TwipsRect(120, 240, 9855, 3975));
    chart_->setFont(SansFont(8.25));
    chart_->SetDecimalSeparator(separator);
    connect(chart_, &ChannelChart::RecordClicked, this, &ChartView::RecordClicked);
    // At the right of the frame's top line, above the chart and clear of the caption at the
    // left; the label breaks the line as the caption does.
    const QRect chartPlace = chart_->geometry();
    // The width is provisional until PlaceReceptionTime sizes the label to its text; top 0 and
    // height chartPlace.top() make it fill the strip above the chart.
    receptionTimeLabel_ =
        Label(chartGroup_, QRect(chartPlace.right() - Px(3360) + 1, 0, Px(3360), chartPlace.top()));
    receptionTimeLabel_->setObjectName("receptionTimeLabel");
    receptionTimeLabel_->setFont(SansFont(8.25));
    receptionTimeLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The filled background paints over the group box's border behind the text.
    receptionTimeLabel_->setAutoFillBackground(true);
    receptionTimeLabel_->setContentsMargins(Px(60), 0, Px(60), 0);
    // Stays hidden until ShowReceptionTime is given non-empty text.
    receptionTimeLabel_->hide();

    barsCheckBox_->setObjectName("barsCheckBox");
    // A little wider than laid out, so the caption is not cut by the larger indicator here.
    barsCheckBox_->setGeometry(TwipsRect(9600, 3960, 375, 255).adjusted(-6, 0, 2, 0));
    barsCheckBox_->setFont(SansFont(8.25));
    barsCheckBox_->setChecked(true);
    barsCheckBox_->setToolTip("Bars when checked, a line when not");
    // QCheckBox::clicked is emitted only for user clicks, not for setChecked, so setting the box
    // from code does not change the chart.
    connect(barsCheckBox_, &QCheckBox::clicked, this,
            [this] { chart_->SetBarChart(barsCheckBox_->isChecked()); });

    // The labels keep their top-left place, the call-sign label also stretches to the right, and
    // the frame takes all the width and height the window gains.
    placement.Add(timeSpanLabel_, Anchor::Left | Anchor::Top);
    placement.Add(callSignsLabel_, Anchor::Left | Anchor::Top | Anchor::Right);
    placement.Add(chartGroup_, Anchor::Left | Anchor::Top | Anchor::Right | Anchor::Bottom);
    // A second placement inside the frame keeps the chart filling the frame and the box at its
    // bottom right; its Placed signal re-places the reception-time label after each layout, so the
    // label stays at the chart's right edge.
    auto* inFrame = new AnchoredPlacement(chartGroup_);
    inFrame->Add(chart_, Anchor::Left | Anchor::Top | Anchor::Right | Anchor::Bottom);
    inFrame->Add(barsCheckBox_, Anchor::Right | Anchor::Bottom);
    connect(inFrame, &AnchoredPlacement::Placed, this, &ChartView::PlaceReceptionTime);

    saveChartAction_->setObjectName("saveChartAction");
    connect(saveChartAction_, &QAction::triggered, this, &ChartView::SaveChart);

    // The group's default exclusive policy keeps exactly one of the two time-axis actions checked.
    auto* timeAxes = new QActionGroup(this);
    for (QAction* action : {recordOrderAction_, timeAction_}) {
        action->setCheckable(true);
        timeAxes->addAction(action);
    }
    recordOrderAction_->setObjectName("recordOrderAction");
    recordOrderAction_->setToolTip("Records one after another, labelled with their time of day");
    timeAction_->setObjectName("timeAxisAction");
    timeAction_->setToolTip("The records' UTC time: gaps in the data stay empty");
    connect(recordOrderAction_, &QAction::triggered, this,
            [this] { ChooseTimeAxis(TimeAxis::RecordOrder); });
    connect(timeAction_, &QAction::triggered, this, [this] { ChooseTimeAxis(TimeAxis::Time); });
    auto* arrangements = new QActionGroup(this);
    // ExclusiveOptional lets the checked action be unchecked so that neither is checked, which the
    // handler below reads as Stacked.
    arrangements->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (QAction* action : {overlayAction_, xyAction_}) {
        action->setCheckable(true);
        arrangements->addAction(action);
        connect(action, &QAction::triggered, this, [this] {
            // Runs after Qt has updated the group's check states, so the choice is read from the
            // actions. Example: from Overlay the user checks X–Y, so current is Overlay and
            // arrangementBeforeXy_ becomes Overlay. Unchecking X–Y then reads as Stacked, which is
            // turned back into Overlay.
            ChannelArrangement chosen = overlayAction_->isChecked() ? ChannelArrangement::Overlay
                                        : xyAction_->isChecked()    ? ChannelArrangement::XY
                                                                    : ChannelArrangement::Stacked;
            // X–Y switched off goes back to the arrangement before it, Overlay included.
            const ChannelArrangement current = chart_->Arrangement();
            if (chosen == ChannelArrangement::Stacked && current == ChannelArrangement::XY) {
                chosen = arrangementBeforeXy_;
                // Overlay's check is restored here because the group unchecked it when X–Y was
                // chosen.
                overlayAction_->setChecked(chosen == ChannelArrangement::Overlay);
            } else if (chosen == ChannelArrangement::XY && current != ChannelArrangement::XY) {
                arrangementBeforeXy_ = current;
            }
            ChooseArrangement(chosen);
        });
    }
    overlayAction_->setObjectName("overlayAction");
    overlayAction_->setToolTip("The chosen channels on one plot (Ctrl+click a channel's name)");
    xyAction_->setObjectName("xyAction");
    xyAction_->setToolTip("The second chosen channel against the first");

    // What the last run chose; at first start the records in order, stacked.
    TimeAxis axis = TimeAxis::RecordOrder;
    ChannelArrangement arrangement = ChannelArrangement::Stacked;
    // Without openSettings the defaults stand and nothing is stored; a missing or unknown value
    // falls back to record order and Stacked.
    if (seams_.openSettings) {
        const auto settings = seams_.openSettings();
        axis = settings->value(kTimeAxisKey).toString() == "time" ? TimeAxis::Time
                                                                  : TimeAxis::RecordOrder;
        const QString arranged = settings->value(kArrangementKey).toString();
        arrangement = arranged == "overlay" ? ChannelArrangement::Overlay
                      : arranged == "xy"    ? ChannelArrangement::XY
                                            : ChannelArrangement::Stacked;
    }
    // Set on the chart directly rather than through ChooseTimeAxis and ChooseArrangement, so
    // restoring neither writes the settings back nor retitles the frame.
    chart_->SetTimeAxis(axis);
    chart_->SetArrangement(arrangement);
    (axis == TimeAxis::Time ? timeAction_ : recordOrderAction_)->setChecked(true);
    // Checking actions from code emits toggled, not triggered, so the handlers connected above do
    // not run for the restored state.
    overlayAction_->setChecked(arrangement == ChannelArrangement::Overlay);
    xyAction_->setChecked(arrangement == ChannelArrangement::XY);
}

// The menu gets the same action objects, so it shows the check state the constructor restored.
void ChartView::AddViewActions(QMenu* menu) {
    QMenu* timeAxis = menu->addMenu("Time &Axis");
    timeAxis->setObjectName("timeAxisMenu");
    timeAxis->addAction(recordOrderAction_);
    timeAxis->addAction(timeAction_);
    menu->addAction(overlayAction_);
    menu->addAction(xyAction_);
}

// The chart changes first; the setting is then written on every choice, in the form the
// constructor reads back.
void ChartView::ChooseTimeAxis(TimeAxis axis) {
    chart_->SetTimeAxis(axis);
    if (seams_.openSettings) {
        seams_.openSettings()->setValue(kTimeAxisKey, axis == TimeAxis::Time ? "time" : "records");
    }
}

// The frame is retitled because the arrangement changes the caption; in X–Y, for example, it reads
// "B against A".
void ChartView::ChooseArrangement(ChannelArrangement arrangement) {
    chart_->SetArrangement(arrangement);
    chartGroup_->setTitle(Caption(false));
    if (seams_.openSettings) {
        seams_.openSettings()->setValue(kArrangementKey,
                                        arrangement == ChannelArrangement::Overlay ? "overlay"
                                        : arrangement == ChannelArrangement::XY    ? "xy"
                                                                                   : "stacked");
    }
}

const std::vector<int>& ChartView::Channels() const {
    return chart_->Channels();
}

void ChartView::ForwardKeysTo(QWidget* widget) {
    chart_->ForwardKeysTo(widget);
}

QWidget* ChartView::BarsCheckBox() const {
    return barsCheckBox_;
}

int ChartView::FrameHeight() const {
    return chartGroup_->height();
}

void ChartView::Draw(const RecordTable& records, int channel, bool keepZoom) {
    DrawChannels(records, {channel}, keepZoom);
}

// A channel not yet charted is appended. A charted one is removed only if others remain: with {3,
// 5}, toggling 5 leaves {3}, and toggling 3 then redraws {3} unchanged. The zoom is kept either
// way.
void ChartView::ToggleChannel(const RecordTable& records, int channel) {
    std::vector<int> channels = chart_->Channels();
    const auto found = std::find(channels.begin(), channels.end(), channel);
    if (found == channels.end()) {
        channels.push_back(channel);
    } else if (channels.size() > 1) {
        channels.erase(found);
    }
    DrawChannels(records, channels, true);
}

// firstChannel is used only while nothing has been charted yet.
void ChartView::Redraw(const RecordTable& records, int firstChannel, bool keepZoom) {
    const std::vector<int> channels = chart_->Channels();
    DrawChannels(records, channels.empty() ? std::vector<int>{firstChannel} : channels, keepZoom);
}

// Names are looked up in kChannelTable by channel index, in charting order. X–Y with at least two
// channels names the second against the first. The unit is added only for a single channel that
// has one. Otherwise the names are joined with commas, giving an empty string when there are none.
QString ChartView::Caption(bool withUnit) const {
    QStringList names;
    for (const int channel : chart_->Channels()) {
        names.push_back(Qs(kChannelTable[static_cast<std::size_t>(channel)].name));
    }
    if (chart_->Arrangement() == ChannelArrangement::XY && names.size() >= 2) {
        return names[1] + " against " + names[0];
    }
    const std::vector<int>& channels = chart_->Channels();
    if (withUnit && channels.size() == 1) {
        const Channel& shown = kChannelTable[static_cast<std::size_t>(channels.front())];
        if (!shown.unit.empty()) {
            return names.front() + " (" + Qs(shown.unit) + ")";
        }
    }
    return names.join(", ");
}

// Limits are handed over on each draw, so a SetLimits call takes effect only here. The title
// carries the unit only when the chart's Draw returns false.
void ChartView::DrawChannels(const RecordTable& records, const std::vector<int>& channels,
                             bool keepZoom) {
    chart_->SetLimitLines(limits_);
    const bool drawn = chart_->Draw(records, channels, keepZoom);
    chartGroup_->setTitle(Caption(!drawn));
}

void ChartView::ShowCursorAt(int slot, bool repaint) {
    chart_->ShowCursorAt(slot, repaint);
}

void ChartView::BringCursorIntoView() {
    chart_->BringCursorIntoView();
}

// Redraws, keeping the zoom, only when the chart shows something other than this channel alone,
// then zooms to the slots.
void ChartView::ShowRecords(const RecordTable& records, int channel, std::int32_t firstSlot,
                            std::int32_t lastSlot) {
    if (chart_->Channels() != std::vector<int>{channel}) {
        Draw(records, channel, true);
    }
    chart_->ZoomToRecords(firstSlot, lastSlot);
}

// Takes the first and last points as the span, since the points run in time order, and stores them
// for GrowTimeSpan.
void ChartView::ShowTimeSpan() {
    const auto& points = chart_->ChartPoints();
    if (points.empty()) {
        timeSpanLabel_->clear(); // not the span of an earlier load
        return;
    }
    firstTime_ = points.front().time;
    lastTime_ = points.back().time;
    ShowTimeSpan(firstTime_, lastTime_);
}

// Slots run from 1 to RecordCount inclusive. Slot 1 resets the span to its own time, while a later
// start widens the stored span: a stored 100..200 with slots holding 250 and 90 becomes 90..250. A
// fromSlot past the count leaves the label alone.
void ChartView::GrowTimeSpan(const RecordTable& records, std::int32_t fromSlot) {
    const std::int32_t count = records.RecordCount();
    if (fromSlot > count) {
        return;
    }
    for (std::int32_t slot = fromSlot; slot <= count; ++slot) {
        const std::int64_t time = records.Slot(slot).time;
        firstTime_ = slot == 1 ? time : std::min(firstTime_, time);
        lastTime_ = slot == 1 ? time : std::max(lastTime_, time);
    }
    ShowTimeSpan(firstTime_, lastTime_);
}

void ChartView::ShowTimeSpan(std::int64_t first, std::int64_t last) {
    timeSpanLabel_->setText("time span: " + QString::fromStdString(RecordTimeText(first)) + " -> " +
                            QString::fromStdString(RecordTimeText(last)));
}

void ChartView::ShowCallSigns(const std::string& callSigns) {
    callSignsLabel_->setText(PrintableCallSigns(callSigns));
}

// The label is placed before it is shown, so it never appears at its old width; empty text hides
// it.
void ChartView::ShowReceptionTime(const QString& text) {
    receptionTimeLabel_->setText(text);
    PlaceReceptionTime();
    receptionTimeLabel_->setVisible(!text.isEmpty());
}

void ChartView::PlaceReceptionTime() {
    // As wide as its text, so that the frame's line is broken only there, ending where the
    // chart ends.
    const QRect chartPlace = chart_->geometry();
    const int width = receptionTimeLabel_->sizeHint().width();
    // QRect::right() is inclusive, hence the + 1 that lines the label's right edge up with the
    // chart's.
    receptionTimeLabel_->setGeometry(chartPlace.right() - width + 1, 0, width, chartPlace.top());
}

void ChartView::SetBarsCheckBoxShown(bool shown) {
    barsCheckBox_->setVisible(shown);
}

// Returns quietly when no path is chosen, and an empty chosen size means the chart's own size. The
// title is set only while the image is written, then cleared, and the chart is replotted for the
// screen. The outcome is emitted as Message with an empty path argument.
void ChartView::SaveChart() {
    const ChartFileChoice choice = seams_.chooseChartFile(chart_->window(), chart_->size());
    if (choice.path.isEmpty()) {
        return;
    }
    const QSize size = choice.size.isEmpty() ? chart_->size() : choice.size;
    chart_->SetTitle(Caption(false));
    chart_->FitLabelsTo(size);
    const QString error = WriteChartImage(*chart_, choice.path, size);
    chart_->SetTitle({});
    chart_->replot();
    emit Message(
        (error.isEmpty() ? choice.path + " saved" : choice.path + " could not be written: " + error)
            .toStdString(),
        {});
}

} // namespace tarvolin
