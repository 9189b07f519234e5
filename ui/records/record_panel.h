#pragma once

#include "core/channels.h"
#include "core/limit_watch.h"
#include "core/record_table.h"
#include "core/record_texts.h"

#include <QObject>
#include <QRect>

#include <array>
#include <vector>

class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QWidget;

namespace tarvolin {

class AnchoredPlacement;

// The record on view: the nine channels' names (a click charts the channel, a Ctrl+click adds it
// to the chart or takes it away), values and units in
// the "Whole Orbit Data" frame, and the record's time (UTC). The frame widens with the window;
// in a window narrower than laid out, the gaps between the channels give way first, then the
// channel names' room.
class RecordPanel : public QObject {
    Q_OBJECT

  public:
    RecordPanel(QWidget* client, AnchoredPlacement& placement, char separator);

    // The record's values and time; empty boxes for none.
    void ShowRecord(const TlmRecord* record);
    // Checks the channel's button and highlights its box.
    void ChooseChannel(int channel);
    // Checks the first channel's button and highlights the boxes of all.
    void ChooseChannels(const std::vector<int>& channels);
    // Colours the boxes of values beyond a limit (amber a warning, red an alarm), with the limit
    // in the box's tool tip; limits null: none.
    void ShowLevels(const RecordLevels& levels, const Limits* limits);
    int ChosenChannel() const;
    // The values as the boxes show them.
    RecordTexts Texts() const;
    QWidget* LastChannelButton() const;
    // How much narrower than laid out the frame can be with every channel's name whole.
    int MostSqueeze() const;

  signals:
    void ChannelChosen(int channel);
    void ChannelToggled(int channel);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void FitValueFont();
    void Colour();
    // Places the channels in a frame this many pixels narrower than laid out.
    void Squeeze(int pixels);

    std::array<QRadioButton*, kChannelCount> channelButtons_{};
    std::array<QLineEdit*, kChannelCount> valueBoxes_{};
    std::array<QLabel*, kChannelCount> unitLabels_{};
    std::array<QRect, kChannelCount> buttonPlaces_{}; // as laid out
    std::array<QRect, kChannelCount> boxPlaces_{};
    std::array<QRect, kChannelCount> unitPlaces_{};
    QGroupBox* recordGroup_;
    int laidOutWidth_ = 0;
    QLabel* recordTimeLabel_;
    char separator_;
    RecordLevels levels_{};
    std::vector<int> chosen_;
    bool controlClick_ = false; // the click that is being handled held Ctrl
};

} // namespace tarvolin
