/*
 * Adds the pH-specific lines to the protocol window that CalProtocolWindow provides, and fills
 * them from the protocol held by the CCalProtocol service. The constructor adds the slope,
 * asymmetry and sensor lines and a three-row buffer table to the base's protocol grid before
 * calling Load, so the labels that ShowProtocol and ClearDisplay write already exist by then.
 * ShowProtocol gets every field from GetProtocolPH in one call. It shows the shared lines through
 * ShowCommon and formats slope, voltage and temperature with CCalProtocol's text helpers.
 * ClearDisplay lets the base clear its own lines first, then empties the same labels.
 */
#include "calprot/ui/frmCalProtocolPH.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <string>
#include <tuple>

#include "calprot/CCalProtocol.h"
#include "core/EventPump.h"
#include "core/Platform.h"
#include "core/Reporter.h"
#include "link/CDevice.h"
#include "link/CSerialLink.h"
#include "print/PagePrinter.h"
#include "settings/Settings.h"
#include "ui/LoadCaptions.h"
#include "calprot/CCalProtocol.h"

namespace kelvra {

frmCalProtocolPH::frmCalProtocolPH(MainFrame& frame, const ProtocolServices& services, QWidget* owner)
    : CalProtocolWindow(frame, services, ProtocolKind::PH, 1220, owner)
{
    setObjectName("frmCalProtocolPH");
    BuildProtocolLines();
    // The pH window passes no extra section to Load; the turbidity window passes its LOT group
    // here.
    Load({cmdSaveAsFile, cmdReadFile, cmdPrint, cmdCancel}, nullptr);
}

void frmCalProtocolPH::BuildProtocolLines()
{
    QGridLayout* grid = m_protocolGrid;
    // Slope and asymmetry share grid row 2, at columns 0 and 2, and the sensor quality line takes
    // row 3.
    std::tie(lblSlope, lblSlopeValue) = AddLine(grid, 2, 0, "lblSlope", 1225);
    std::tie(lblAsy, lblAsyValue) = AddLine(grid, 2, 2, "lblAsy", 1226);
    std::tie(lblSensQual, lblSensQualValue) = AddLine(grid, 3, 0, "lblSensQual", 1227);
    // Row 4 is an empty gap half a text line high, between these lines and the buffer table.
    grid->setRowMinimumHeight(4, fontMetrics().height() / 2);
    // The buffer table takes grid rows 5 to 7, one per point, with number, pH, voltage and
    // temperature in columns 0 to 3; the object names end in 1 to 3, e.g. lblBufPH2 for k = 1.
    for (int k = 0; k < 3; ++k) {
        const std::string n = std::to_string(k + 1);
        lblBufNo[k] = NewValueLabel(frmProtocol, ("lblBufNo" + n).c_str());
        lblBufPH[k] = NewValueLabel(frmProtocol, ("lblBufPH" + n).c_str());
        lblBufVolt[k] = NewValueLabel(frmProtocol, ("lblBufVolt" + n).c_str());
        lblBufTemp[k] = NewValueLabel(frmProtocol, ("lblBufTemp" + n).c_str());
        grid->addWidget(lblBufNo[k], 5 + k, 0);
        grid->addWidget(lblBufPH[k], 5 + k, 1);
        grid->addWidget(lblBufVolt[k], 5 + k, 2);
        grid->addWidget(lblBufTemp[k], 5 + k, 3);
    }
}

void frmCalProtocolPH::ClearDisplay()
{
    CalProtocolWindow::ClearDisplay();
    for (QLabel* l : {lblSlopeValue, lblAsyValue, lblSensQualValue}) l->clear();
    for (int k = 0; k < 3; ++k)
        for (QLabel* l : {lblBufNo[k], lblBufPH[k], lblBufVolt[k], lblBufTemp[k]}) l->clear();
}

bool frmCalProtocolPH::ShowProtocol()
{
    CCalProtocol& protocol = m_services.calProtocol;
    std::string meter, serial, user, date, time, interval, mode, slope, asy, sensor;
    bool fahrenheit = false, percent = false;
    int16_t points = 0;
    std::array<std::string, calprot::kMaxBufferPoints> ph, mv, temp;
    // When no pH protocol is held, this returns false before any label is touched.
    if (!protocol.GetProtocolPH(meter, serial, user, date, time, interval, mode, slope, asy, sensor, fahrenheit,
                                percent, points, ph, mv, temp))
        return false;
    ShowCommon(meter, serial, user, date, time, interval, mode);
    lblSlopeValue->setText(Q(protocol.SlopeText(slope, percent)));
    lblAsyValue->setText(Q(CCalProtocol::VoltageText(asy)));
    lblSensQualValue->setText(Q(sensor));
    // Only the held points are filled, e.g. points = 2 writes rows #1 and #2 and leaves the third
    // row as it was.
    for (int k = 0; k < points && k < calprot::kMaxBufferPoints; ++k) {
        lblBufNo[k]->setText("#" + QString::number(k + 1));
        lblBufPH[k]->setText(Q(ph[k]));
        lblBufVolt[k]->setText(Q(CCalProtocol::VoltageText(mv[k])));
        lblBufTemp[k]->setText(Q(protocol.TemperatureText(temp[k], fahrenheit)));
    }
    return true;
}

}  // namespace kelvra
