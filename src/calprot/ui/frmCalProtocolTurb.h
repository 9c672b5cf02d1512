#pragma once
// The turbidity protocol window: the meter's last turbidity calibration, or one from a protocol
// file, with the LOT data of the standards used, which the user edits here; saved, opened and
// printed. Shown modally from the main window's menu.
#include <array>

#include "calprot/ui/CalProtocolWindow.h"

namespace kelvra {

class frmCalProtocolTurb : public CalProtocolWindow {
    Q_OBJECT
public:
    // Loads: reads the meter when it keeps turbidity protocols (in the extended layout where it
    // has that), and shows the turbidity protocol held.
    frmCalProtocolTurb(MainFrame& frame, const ProtocolServices& services, QWidget* owner = nullptr);

    // cmdEditLOT: the LOT editor, fed from the protocol held; accepted data go into it.
    void EditLOT();

protected:
    bool ShowProtocol() override;
    void ClearDisplay() override;
    void UpdateButtons() override;

private:
    // The LOT data of the standards, below the protocol, and the button that edits them.
    void BuildLotSection();
    void BuildEditButton();

    QGroupBox* frmCharge;
    QLabel* lblLOTTotal;
    QLabel* lblLOTTotalValue;
    QLabel* lblExpiry;
    QLabel* lblExpiryValue;
    QLabel* lblManufacturer;
    QLabel* lblManufacturerValue;
    QLabel* lblUsedStds;
    QLabel* lblStdComment;
    QLabel* lblStdStatus;
    // One row per standard: its value, its LOT or comment, its status.
    std::array<QLabel*, 5> lblStdRow;        // lblStdLow, lblStdMid, lblStdHigh, lblStd4, lblStd5
    std::array<QLabel*, 5> lblStdRowValue;   // lblStdLowValue ... lblStd5Value
    std::array<QLabel*, 5> lblStdRowStatus;  // lblStdLowStatus ... lblStd5Status
    QPushButton* cmdEditLOT;
};

}  // namespace kelvra
