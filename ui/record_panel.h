#pragma once

#include "core/channels.h"
#include "core/record_table.h"
#include "core/record_texts.h"

#include <QObject>

#include <array>

class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QWidget;

namespace tarvolin {

// The record on view: the nine channels' names (a click charts the channel), values and units in
// the "Whole Orbit Data" frame, and the record's time.
class RecordPanel : public QObject {
    Q_OBJECT

  public:
    RecordPanel(QWidget* client, char separator);

    // The record's values and time; empty boxes for none.
    void ShowRecord(const TlmRecord* record);
    // Checks the channel's button and highlights its box.
    void ChooseChannel(int channel);
    int ChosenChannel() const;
    // The values as the boxes show them.
    RecordTexts Texts() const;
    QWidget* LastChannelButton() const;

  signals:
    void ChannelChosen(int channel);

  private:
    void FitValueFont();

    std::array<QRadioButton*, kChannelCount> channelButtons_{};
    std::array<QLineEdit*, kChannelCount> valueBoxes_{};
    std::array<QLabel*, kChannelCount> unitLabels_{};
    QGroupBox* recordGroup_;
    QLabel* recordTimeLabel_;
    char separator_;
};

} // namespace tarvolin
