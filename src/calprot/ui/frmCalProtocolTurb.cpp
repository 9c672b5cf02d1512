/*
 * Builds the turbidity protocol window on CalProtocolWindow. The base provides the shared protocol
 * lines; this file adds a LOT group (set LOT, expiry, maker and five standard rows) and an edit
 * button, and passes the group to Load. ShowProtocol reads the turbidity protocol and its LOT data
 * from the CCalProtocol service into the labels. EditLOT reads the same data again and lets
 * frmCalProtEdit change them. It then stores them with SetChargeID, passes them to the archive or
 * audit callback and redraws through ShowHeld. UpdateButtons enables the edit button only while a
 * protocol is shown.
 */
#include "calprot/ui/frmCalProtocolTurb.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <exception>
#include <string>
#include <tuple>

#include "calprot/CCalProtocol.h"
#include "link/CDevice.h"
#include "link/CSerialLink.h"
#include "print/PagePrinter.h"
#include "settings/Settings.h"
#include "ui/LoadCaptions.h"
#include "calprot/CCalProtocol.h"
#include "calprot/ui/frmCalProtEdit.h"
#include "core/Reporter.h"
#include "core/StringTable.h"

namespace kelvra {

frmCalProtocolTurb::frmCalProtocolTurb(MainFrame& frame, const ProtocolServices& services, QWidget* owner)
    : CalProtocolWindow(frame, services, ProtocolKind::Turbidity, 1219, owner)
{
    setObjectName("frmCalProtocolTurb");
    BuildLotSection();
    BuildEditButton();
    // The LOT group is passed to Load as this window's extra section, below the shared protocol
    // lines.
    Load({cmdSaveAsFile, cmdReadFile, cmdEditLOT, cmdPrint, cmdCancel}, frmCharge);
}

void frmCalProtocolTurb::BuildLotSection()
{
    frmCharge = new QGroupBox(this);
    frmCharge->setObjectName("frmCharge");
    auto* grid = new QGridLayout(frmCharge);
    // The group's grid has set LOT, expiry and maker in rows 0 to 2, a gap in row 3, column
    // headers in row 4 and the standards in rows 5 to 9.
    std::tie(lblLOTTotal, lblLOTTotalValue) = AddLine(grid, 0, 0, "lblLOTTotal", 1232);
    std::tie(lblExpiry, lblExpiryValue) = AddLine(grid, 1, 0, "lblExpiry", 1233);
    std::tie(lblManufacturer, lblManufacturerValue) = AddLine(grid, 2, 0, "lblManufacturer", 1234);
    lblUsedStds = NewCaptionLabel(frmCharge, "lblUsedStds", 1235);
    lblStdComment = NewCaptionLabel(frmCharge, "lblStdComment", 1236);
    lblStdStatus = NewCaptionLabel(frmCharge, "lblStdStatus", 1237);
    grid->setRowMinimumHeight(3, fontMetrics().height() / 2);
    grid->addWidget(lblUsedStds, 4, 0);
    grid->addWidget(lblStdComment, 4, 1);
    grid->addWidget(lblStdStatus, 4, 2);
    // The object names are built from these, e.g. k = 0 gives lblStdLow, lblStdLowValue and
    // lblStdLowStatus.
    const char* rowNames[] = {"StdLow", "StdMid", "StdHigh", "Std4", "Std5"};
    for (int k = 0; k < 5; ++k) {
        const std::string name = std::string("lbl") + rowNames[k];
        lblStdRow[k] = NewValueLabel(frmCharge, name.c_str());
        lblStdRowValue[k] = NewValueLabel(frmCharge, (name + "Value").c_str());
        lblStdRowStatus[k] = NewValueLabel(frmCharge, (name + "Status").c_str());
        grid->addWidget(lblStdRow[k], 5 + k, 0);
        grid->addWidget(lblStdRowValue[k], 5 + k, 1);
        grid->addWidget(lblStdRowStatus[k], 5 + k, 2);
    }
    // The LOT or comment column takes all spare width.
    grid->setColumnStretch(1, 1);
}

void frmCalProtocolTurb::BuildEditButton()
{
    cmdEditLOT = NewControl<QPushButton>(this, "cmdEditLOT", 1231);
    // This stops the button from acting as an auto-default button, so Enter does not open the LOT
    // editor just because the button has focus.
    cmdEditLOT->setAutoDefault(false);
    connect(cmdEditLOT, &QPushButton::clicked, this, &frmCalProtocolTurb::EditLOT);
}

void frmCalProtocolTurb::ClearDisplay()
{
    CalProtocolWindow::ClearDisplay();
    for (QLabel* l : {lblLOTTotalValue, lblExpiryValue, lblManufacturerValue}) l->clear();
    for (int k = 0; k < 5; ++k) {
        lblStdRow[k]->clear();
        lblStdRowValue[k]->clear();
        lblStdRowStatus[k]->clear();
        // No id left behind for a later run of the caption loader.
        SetTag(lblStdRowStatus[k], 0);
    }
}

void frmCalProtocolTurb::UpdateButtons()
{
    CalProtocolWindow::UpdateButtons();
    // LOT data can be edited only while a protocol is on display.
    cmdEditLOT->setEnabled(ShowsProtocol());
}

bool frmCalProtocolTurb::ShowProtocol()
{
    CCalProtocol& protocol = m_services.calProtocol;
    std::string meter, serial, user, date, time, interval, mode;
    int16_t points = 0;
    std::array<std::string, calprot::kMaxStandards> standards;
    // When no turbidity protocol is held, this returns false before any label is touched.
    if (!protocol.GetProtocolTurbidity(meter, serial, user, date, time, interval, mode, points, standards))
        return false;
    const CalProtocolLot& lot = protocol.GetChargeID();
    ShowCommon(meter, serial, user, date, time, interval, mode);
    lblLOTTotalValue->setText(Q(lot.strLOTTotal));
    lblExpiryValue->setText(Q(lot.strExpiry));
    lblManufacturerValue->setText(Q(lot.strManufacturer));
    for (int k = 0; k < 5; ++k) {
        // A row is filled only for standards inside the point count, e.g. points = 3 fills Low,
        // Mid and High and blanks Std4 and Std5.
        const bool used = k < points;
        lblStdRow[k]->setText(used ? Q(CCalProtocol::StandardText(standards[k])) : QString());
        lblStdRowValue[k]->setText(used ? Q(lot.strLOTStd[k]) : QString());
        // Every standard of a protocol counts as passed: the meter reports no test of it.
        SetTag(lblStdRowStatus[k], used ? 1026 : 0);
        lblStdRowStatus[k]->setText(used ? ResQString(1026) : QString());
    }
    return true;
}

void frmCalProtocolTurb::EditLOT()
{
    ProtocolServices& s = m_services;
    try {
        CCalProtocol& protocol = s.calProtocol;
        std::string meter, serial, user, date, time, interval, mode;
        int16_t points = 0;
        std::array<std::string, calprot::kMaxStandards> standards;
        // The protocol is read again from the service, not from the labels; if none is held, error
        // 1221 is reported and nothing opens.
        if (!protocol.GetProtocolTurbidity(meter, serial, user, date, time, interval, mode, points, standards)) {
            s.reporter.Error(ResText(1221));
            return;
        }
        // This is a copy, so the held LOT data stay unchanged until SetChargeID accepts the edited
        // copy.
        CalProtocolLot lot = protocol.GetChargeID();
        frmCalProtEdit editor(this, s.settings, s.reporter);
        editor.SetChargeIDTotal(lot.strLOTTotal);
        editor.SetExpiry(lot.strExpiry);
        editor.SetManufacturer(lot.strManufacturer);
        editor.SetNumCalPoints(points);
        // The editor gets all five LOT texts, even for standards past the point count; those
        // standards get StandardText of an empty string as their value.
        for (int k = 1; k <= 5; ++k) {
            editor.SetChargeIDStd(k, lot.strLOTStd[k - 1]);
            editor.SetStd_FNUNTU(k, CCalProtocol::StandardText(k <= points ? standards[k - 1] : ""));
        }
        editor.exec();
        // When the editor was closed without accepting, nothing is written back.
        if (!editor.DlgRetVal()) return;
        lot.strLOTTotal = editor.ChargeIDTotal();
        lot.strExpiry = editor.Expiry();
        lot.strManufacturer = editor.Manufacturer();
        // All five standard texts are taken back, including those of rows the editor hid.
        for (int k = 1; k <= 5; ++k) lot.strLOTStd[k - 1] = editor.ChargeIDStd(k);
        if (!protocol.SetChargeID(lot)) {
            s.reporter.Error(ResText(1158));
            return;
        }
        // The archive's protocol takes the LOT data with their audit entry; without an archive
        // the change is only recorded.
        if (protocol.LotChanged() && s.archiveLot) {
            const ArchiveNotice notice = s.archiveLot(protocol.Protocol());
            // A notice is shown only when it is flagged as a warning and has text.
            if (notice.warning && !notice.text.empty()) s.reporter.Warning(notice.text);
        } else if (protocol.LotChanged() && s.audit) {
            s.audit(AuditAction::LotChanged, protocol.Protocol().strSerNo, editor.ChargeIDTotal());
        }
        // A failed redisplay is reported with the same message as a missing protocol.
        if (!ShowHeld()) s.reporter.Error(ResText(1221));
        UpdateButtons();
    } catch (const std::exception& e) {
        s.reporter.Error(e.what());
    }
}

}  // namespace kelvra
