/*
 * Builds the chart frame for one channel, its labels and the bars box on the client widget, and
 * passes drawing, cursor and export requests on to the ChannelChart it holds. Draw titles the
 * frame, hands the chart the limits for that channel and draws. The time-span label is set from
 * the charted points, or widened from the record table using firstTime_ and lastTime_, which keep
 * the last span shown.
 */
#include "ui/chart_view.h"

#include "core/channels.h"
#include "core/time_text.h"
#include "ui/anchored_placement.h"
#include "ui/channel_chart.h"
#include "ui/chart_export.h"
#include "ui/widget_style.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>

namespace tarvolin {
namespace {

// Call signs come from any bytes a log holds: what cannot be printed shows as ".".
QString PrintableCallSigns(const std::string& callSigns) {
    // Each byte is checked on its own, so only 0x20 to 0x7E appear as themselves and every other
    // byte becomes a dot.
    QString text;
    for (const char c : callSigns) {
        const auto code = static_cast<unsigned char>(c);
        text += code >= 0x20 && code < 0x7F ? QChar(code) : QChar('.');
    }
    return text;
}

} // namespace

// receptionTimeLabel_ is made in the body because its place comes from chart_'s geometry; the
// widgets belong to client or chartGroup_ and the action to this object.
ChartView::ChartView(QWidget* client, AnchoredPlacement& placement, const UiSeams& seams,
                     char separator)
    : QObject(client), seams_(seams),
      timeSpanLabel_(Label(client, TwipsRect(120, 1440, 5295, 255))),
      callSignsLabel_(Label(client, TwipsRect(5520, 1440, 1935, 255))),
      chartGroup_(new QGroupBox(client)), chart_(new ChannelChart(chartGroup_)),
      receptionTimeLabel_(nullptr), barsCheckBox_(new QCheckBox("B", chartGroup_)),
      saveChartAction_(new QAction("Save &Chart…", this)) {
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
    receptionTimeLabel_ =
        Label(chartGroup_, QRect(chartPlace.right() - Px(3360) + 1, 0, Px(3360), chartPlace.top()));
    receptionTimeLabel_->setObjectName("receptionTimeLabel");
    receptionTimeLabel_->setFont(SansFont(8.25));
    receptionTimeLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The filled background hides the frame's border behind the label.
    receptionTimeLabel_->setAutoFillBackground(true);
    receptionTimeLabel_->setContentsMargins(Px(60), 0, Px(60), 0);
    // Stays hidden until ShowReceptionTime is given text.
    receptionTimeLabel_->hide();

    barsCheckBox_->setObjectName("barsCheckBox");
    // A little wider than laid out, so the caption is not cut by the larger indicator here.
    barsCheckBox_->setGeometry(TwipsRect(9600, 3960, 375, 255).adjusted(-6, 0, 2, 0));
    barsCheckBox_->setFont(SansFont(8.25));
    barsCheckBox_->setChecked(true);
    barsCheckBox_->setToolTip("Bars when checked, a line when not");
    // clicked comes only from the user, so setChecked from code leaves the chart as it is.
    connect(barsCheckBox_, &QCheckBox::clicked, this,
            [this] { chart_->SetBarChart(barsCheckBox_->isChecked()); });

    placement.Add(timeSpanLabel_, Anchor::Left | Anchor::Top);
    placement.Add(callSignsLabel_, Anchor::Left | Anchor::Top | Anchor::Right);
    placement.Add(chartGroup_, Anchor::Left | Anchor::Top | Anchor::Right | Anchor::Bottom);
    // Its Placed signal re-places the reception-time label after each layout inside the frame.
    auto* inFrame = new AnchoredPlacement(chartGroup_);
    inFrame->Add(chart_, Anchor::Left | Anchor::Top | Anchor::Right | Anchor::Bottom);
    inFrame->Add(barsCheckBox_, Anchor::Right | Anchor::Bottom);
    connect(inFrame, &AnchoredPlacement::Placed, this, &ChartView::PlaceReceptionTime);

    saveChartAction_->setObjectName("saveChartAction");
    connect(saveChartAction_, &QAction::triggered, this, &ChartView::SaveChart);
}

QWidget* ChartView::BarsCheckBox() const {
    return barsCheckBox_;
}

int ChartView::FrameHeight() const {
    return chartGroup_->height();
}

// The caption with the unit is set first, and it drops to the name alone only when the chart's
// Draw returns true. The limit lines come from limits_->Of(channel) when limits are set, and are
// none otherwise.
void ChartView::Draw(const RecordTable& records, int channel, bool keepZoom) {
    const Channel& shown = kChannelTable[static_cast<std::size_t>(channel)];
    QString caption = Qs(shown.name);
    if (!shown.unit.empty()) {
        caption += " (" + Qs(shown.unit) + ")";
    }
    chartGroup_->setTitle(caption);
    chart_->SetLimitLines(limits_ != nullptr ? &limits_->Of(channel) : nullptr);
    if (chart_->Draw(records, channel, keepZoom)) {
        chartGroup_->setTitle(Qs(shown.name));
    }
}

void ChartView::ShowCursorAt(int slot, bool repaint) {
    chart_->ShowCursorAt(slot, repaint);
}

void ChartView::BringCursorIntoView() {
    chart_->BringCursorIntoView();
}

// Takes the first and last points as the span, since the points run in time order, and keeps both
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

// Slots run from 1 to RecordCount inclusive. Slot 1 restarts the span at its own time, while a
// later fromSlot widens the stored one: 100..200 plus times 250 and 90 becomes 90..250.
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

// The label is placed before it becomes visible; empty text hides it.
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
    // The + 1 accounts for QRect::right() being inclusive, so the label ends exactly at the
    // chart's right edge.
    receptionTimeLabel_->setGeometry(chartPlace.right() - width + 1, 0, width, chartPlace.top());
}

void ChartView::SetBarsCheckBoxShown(bool shown) {
    barsCheckBox_->setVisible(shown);
}

// No chosen path means nothing is written, and an empty chosen size falls back to the chart's own;
// success or failure is reported through Message with an empty path.
void ChartView::SaveChart() {
    const ChartFileChoice choice = seams_.chooseChartFile(chart_->window(), chart_->size());
    if (choice.path.isEmpty()) {
        return;
    }
    const QSize size = choice.size.isEmpty() ? chart_->size() : choice.size;
    const QString error = WriteChartImage(*chart_, choice.path, size);
    emit Message(
        (error.isEmpty() ? choice.path + " saved" : choice.path + " could not be written: " + error)
            .toStdString(),
        {});
}

} // namespace tarvolin
