#pragma once

#include "core/limits.h"
#include "core/record_table.h"
#include "ui/chart/chart_modes.h"
#include "ui/common/ui_seams.h"

#include <QObject>

#include <cstdint>
#include <string>
#include <vector>

class QAction;
class QActionGroup;
class QCheckBox;
class QMenu;
class QGroupBox;
class QLabel;
class QWidget;

namespace tarvolin {

class AnchoredPlacement;
class ChannelChart;

// The chart of the chosen channel in its frame, with the bars-or-line box, the line above it
// (the data's time span and the call signs of the last frame) and, at the frame's top right,
// when the record on view was received. File > Save Chart writes it as a picture. The frame takes
// the room the window gains. The View menu's choices of time axis and arrangement of several
// channels are remembered across runs.
class ChartView : public QObject {
    Q_OBJECT

  public:
    ChartView(QWidget* client, AnchoredPlacement& placement, const UiSeams& seams, char separator);

    QAction* SaveChartAction() const { return saveChartAction_; }
    ChannelChart* Chart() const { return chart_; }
    QWidget* BarsCheckBox() const;
    int FrameHeight() const;

    // The View menu's chart choices: Time Axis (Record Order, Time), Overlay and X–Y.
    void AddViewActions(QMenu* menu);
    // Charts the channel alone over the records; see ChannelChart::Draw for keepZoom.
    void Draw(const RecordTable& records, int channel, bool keepZoom = false);
    // Adds the channel to those charted, or takes it away (never the last one).
    void ToggleChannel(const RecordTable& records, int channel);
    // Charts the chosen channels afresh; none chosen yet: the channel given.
    void Redraw(const RecordTable& records, int firstChannel, bool keepZoom = true);
    // The channels charted, the first leading; none before the first chart.
    const std::vector<int>& Channels() const;
    // Keys the chart does not take go to this widget (the record's scroll bar).
    void ForwardKeysTo(QWidget* widget);
    // The limits whose lines the chart draws for its channel; null: none. Taken at the next Draw.
    void SetLimits(const Limits* limits) { limits_ = limits; }
    void ShowCursorAt(int slot, bool repaint = true);
    // A zoomed chart moves to show the cursor.
    void BringCursorIntoView();
    // Charts the channel and zooms to the records of these table slots (a run beyond a limit).
    void ShowRecords(const RecordTable& records, int channel, std::int32_t firstSlot,
                     std::int32_t lastSlot);
    // The time span of the charted points; none when there are none.
    void ShowTimeSpan();
    // The time span grown by the records from slot on, ahead of the chart's next redraw (a
    // table that grows while it is watched).
    void GrowTimeSpan(const RecordTable& records, std::int32_t fromSlot);
    void ShowCallSigns(const std::string& callSigns);
    void ShowReceptionTime(const QString& text);
    // The screenshot leaves the check box out.
    void SetBarsCheckBoxShown(bool shown);
    void SaveChart();

  signals:
    void RecordClicked(int slot);
    void Message(const std::string& text, const std::string& path);

  private:
    void DrawChannels(const RecordTable& records, const std::vector<int>& channels, bool keepZoom);
    void ShowTimeSpan(std::int64_t first, std::int64_t last);
    void ChooseTimeAxis(TimeAxis axis);
    void ChooseArrangement(ChannelArrangement arrangement);
    QString Caption(bool withUnit) const;
    void PlaceReceptionTime();

    const UiSeams& seams_;
    QLabel* timeSpanLabel_;
    QLabel* callSignsLabel_;
    QGroupBox* chartGroup_;
    ChannelChart* chart_;
    const Limits* limits_ = nullptr;
    QLabel* receptionTimeLabel_;
    QCheckBox* barsCheckBox_;
    QAction* saveChartAction_;
    QAction* recordOrderAction_;
    QAction* timeAction_;
    QAction* overlayAction_;
    QAction* xyAction_;
    ChannelArrangement arrangementBeforeXy_ = ChannelArrangement::Stacked;
    std::int64_t firstTime_ = 0; // the time span while it grows
    std::int64_t lastTime_ = 0;
};

} // namespace tarvolin
