#pragma once
// The pH protocol window: the meter's last pH calibration, or one from a protocol file, with
// its buffer points; saved, opened and printed. Shown modally from the main window's menu.
#include <array>

#include "calprot/ui/CalProtocolWindow.h"

namespace kelvra {

class frmCalProtocolPH : public CalProtocolWindow {
    Q_OBJECT
public:
    // Loads: reads the meter when it keeps pH protocols, and shows the pH protocol held.
    frmCalProtocolPH(MainFrame& frame, const ProtocolServices& services, QWidget* owner = nullptr);

protected:
    bool ShowProtocol() override;
    void ClearDisplay() override;

private:
    // The slope, asymmetry and sensor lines and the buffer table, below the common lines.
    void BuildProtocolLines();

    QLabel* lblSlope;
    QLabel* lblSlopeValue;
    QLabel* lblAsy;
    QLabel* lblAsyValue;
    QLabel* lblSensQual;
    QLabel* lblSensQualValue;
    // The buffer table, one row per buffer point: number, pH, voltage, temperature.
    std::array<QLabel*, 3> lblBufNo;
    std::array<QLabel*, 3> lblBufPH;
    std::array<QLabel*, 3> lblBufVolt;
    std::array<QLabel*, 3> lblBufTemp;
};

}  // namespace kelvra
