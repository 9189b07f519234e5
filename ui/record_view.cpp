// The record view: one record's values, time and place, the chosen channel and the refresh after
// every log.
#include "ui/main_window.h"

#include "core/channels.h"
#include "core/mission_time.h"
#include "core/record_texts.h"
#include "ui/channel_chart.h"
#include "ui/qt_helpers.h"
#include "ui/record_scroll_bar.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace tarvolin {
namespace {

// Pale yellow behind the chosen channel's value box; SelectChannel paints every other box white.
const QColor kHighlight(255, 255, 192);

// Call signs come from any bytes a log holds: what cannot be printed shows as ".".
QString PrintableCallSigns(const std::string& callSigns) {
    // Each byte becomes exactly one character, so the text keeps the log's length: "AB\x01" shows
    // as "AB.".
    QString text;
    for (const char c : callSigns) {
        // Read as unsigned so that bytes above 0x7F are compared as 128..255 and fall outside the
        // printable range.
        const auto code = static_cast<unsigned char>(c);
        text += code >= 0x20 && code < 0x7F ? QChar(code) : QChar('.');
    }
    return text;
}

void SetBoxColour(QLineEdit* box, const QColor& colour) {
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, colour);
    box->setPalette(palette);
}

} // namespace

// The chart cursor is moved only when records exist; on an empty table the bar's value 1 names no
// record.
void MainWindow::ShowRecord() {
    ShowRecordValues();
    if (state_.records.RecordCount() > 0) {
        chart_->ShowCursorAt(recordScrollBar_->value());
    }
}

void MainWindow::ShowRecordValues() {
    const std::int32_t count = state_.records.RecordCount();
    // The maximum is at least 1 so that the range 1..max stays valid on an empty table. With a
    // single record the bar is disabled because there is nowhere to step.
    recordScrollBar_->setMaximum(std::max(count, 1));
    recordScrollBar_->setEnabled(count > 1);
    if (count == 0) {
        recordCounter_->setText("#0 / 0");
        for (QLineEdit* box : valueBoxes_) {
            box->clear();
        }
        recordTimeLabel_->clear();
        // An empty text hides the reception-time label as well as clearing it.
        ShowReceptionTime({});
        return;
    }
    // The scroll bar's value is the 1-based slot in the table.
    const int slot = recordScrollBar_->value();
    recordCounter_->setText(QString("#%1 / %2").arg(slot).arg(count));
    const TlmRecord& record = state_.records.Slot(slot);
    const RecordTexts texts = RecordDisplayTexts(record, separator_);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        valueBoxes_[i]->setText(QString::fromStdString(texts[i]));
        valueBoxes_[i]->setCursorPosition(0); // a text wider than its box shows its start
    }
    recordTimeLabel_->setText(QString::fromStdString(RecordTimeText(record.time)));
    ShowReceptionTime(QString::fromStdString(ReceptionTimeText(record.receivedMs)));
}

void MainWindow::ShowReceptionTime(const QString& text) {
    receptionTimeLabel_->setText(text);
    // As wide as its text, so that the frame's line is broken only there; none when empty.
    const QRect place = receptionTimeLabel_->geometry();
    const int width = receptionTimeLabel_->sizeHint().width();
    // The right edge stays put while the width follows the text: with right 500 and width 80 the
    // label spans 421..500.
    receptionTimeLabel_->setGeometry(place.right() - width + 1, place.top(), width, place.height());
    receptionTimeLabel_->setVisible(!text.isEmpty());
}

void MainWindow::OnScrollBarMoved() {
    // A value past the table's records is not shown, so Slot is only read for slots 1..count.
    if (recordScrollBar_->value() > state_.records.RecordCount()) {
        return;
    }
    ShowRecord();
    ShowLiveStatus(); // the newer records the view no longer follows
}

void MainWindow::SelectChannel(int index) {
    if (index < 0 || index >= kChannelCount) {
        return;
    }
    const Channel& channel = kChannelTable[static_cast<std::size_t>(index)];
    const QString name = Qs(channel.name);
    QString caption = name;
    if (!channel.unit.empty()) {
        caption += " (" + Qs(channel.unit) + ")";
    }
    chartGroup_->setTitle(caption);
    for (int i = 0; i < kChannelCount; ++i) {
        SetBoxColour(valueBoxes_[static_cast<std::size_t>(i)], i == index ? kHighlight : Qt::white);
    }
    // The record is shown again so that its values appear beside the newly highlighted box.
    ShowRecord();
    // The caption with its unit stays unless Draw returns true; then only the name remains.
    if (chart_->Draw(state_.records, index)) {
        chartGroup_->setTitle(name);
    }
}

// Order matters here. SelectChannel draws the chart, OnScrollBarMoved shows the record and live
// status, and ShowTimeSpan reads the points of the chart just drawn.
void MainWindow::RefreshAfterLoad() {
    ShowCallSigns();
    channelButtons_[kBatteryCurrentChannel]->setChecked(true);
    SelectChannel(kBatteryCurrentChannel);
    OnScrollBarMoved();
    ShowTimeSpan();
}

void MainWindow::ShowCallSigns() {
    callSignsLabel_->setText(PrintableCallSigns(callSigns_));
}

// The first checked button wins; with none checked, the battery current channel is returned.
int MainWindow::SelectedChannel() const {
    for (int i = 0; i < kChannelCount; ++i) {
        if (channelButtons_[static_cast<std::size_t>(i)]->isChecked()) {
            return i;
        }
    }
    return kBatteryCurrentChannel;
}

void MainWindow::ShowTimeSpan() {
    const auto& points = chart_->ChartPoints();
    if (points.empty()) {
        timeSpanLabel_->clear(); // not the span of an earlier load
        return;
    }
    // The span runs from the first chart point's time to the last point's time.
    ShowTimeSpan(points.front().time, points.back().time);
}

void MainWindow::ShowTimeSpan(std::int64_t first, std::int64_t last) {
    timeSpanLabel_->setText("time span: " + QString::fromStdString(RecordTimeText(first)) + " -> " +
                            QString::fromStdString(RecordTimeText(last)));
}

} // namespace tarvolin
