/*
 * Builds the dialog that the pH and the turbidity protocol windows share: a device frame and a
 * protocol frame of caption and value label pairs, four buttons, and a Load step that the derived
 * window runs once its own controls exist. Load lays the window out and loads the captions. Where
 * the meter keeps protocols of this kind, it then reads the meter, after asking about unsaved LOT
 * data, archives a valid result and shows the held protocol through the derived ShowProtocol.
 * m_shown is the state the steps share: ShowHeld sets it, UpdateButtons enables Save and Print
 * from it, and SaveAsFile and PrintProtocol do nothing without it. Each handler catches
 * std::exception and shows its text in a box.
 */
#include "calprot/ui/CalProtocolWindow.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <string>
#include <tuple>
#include <exception>

#include "calprot/CCalProtocol.h"
#include "link/CDevice.h"
#include "link/CSerialLink.h"
#include "print/PagePrinter.h"
#include "settings/Settings.h"
#include "ui/Dialogs.h"
#include "ui/FileDialogs.h"
#include "ui/LoadCaptions.h"
#include "ui/MainFrame.h"
#include "calprot/CCalProtocol.h"
#include "calprot/CalProtocolPrint.h"
#include "core/EventPump.h"
#include "core/FileIO.h"
#include "core/Reporter.h"
#include "core/StringTable.h"

namespace kelvra {

namespace {
constexpr int kHelpTopic = 30010;
}  // namespace

// Two passes are needed: the widest caption is only known once every frame's column 0 has been
// measured. Only group boxes whose layout is a grid count, and cells without a widget are skipped.
// Load calls this after LoadCaptions, so the size hints measure the loaded caption texts.
void AlignFirstColumns(QWidget* window)
{
    // The captions' column as wide in every frame, so that the values line up under each other.
    QList<QGridLayout*> grids;
    int width = 0;
    for (QGroupBox* frame : window->findChildren<QGroupBox*>())
        if (auto* grid = qobject_cast<QGridLayout*>(frame->layout())) {
            grids << grid;
            for (int row = 0; row < grid->rowCount(); ++row)
                if (QLayoutItem* item = grid->itemAtPosition(row, 0); item && item->widget())
                    width = std::max(width, item->widget()->sizeHint().width());
        }
    for (QGridLayout* grid : grids) grid->setColumnMinimumWidth(0, width);
}

QLabel* NewValueLabel(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    // Sixteen digits in the label's own font, so an empty value label keeps its width after
    // ClearDisplay.
    label->setMinimumWidth(label->fontMetrics().horizontalAdvance("0000000000000000"));
    return label;
}

QLabel* NewCaptionLabel(QWidget* parent, const char* name, int id)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    SetTag(label, id);
    return label;
}

std::pair<QLabel*, QLabel*> AddLine(QGridLayout* grid, int row, int column, const char* name, int id)
{
    // The labels are parented to the widget the grid is installed on, so the grid must already
    // belong to its frame (as with new QGridLayout(frmDevice)).
    QWidget* frame = grid->parentWidget();
    QLabel* caption = NewCaptionLabel(frame, name, id);
    // "lblMeter" gives "lblMeterValue"; the temporary string lives until the call returns.
    QLabel* value = NewValueLabel(frame, (std::string(name) + "Value").c_str());
    grid->addWidget(caption, row, column);
    grid->addWidget(value, row, column + 1);
    return {caption, value};
}

// Load cannot run here: ShowProtocol is pure virtual and would not reach the derived window during
// base construction, so each derived window calls Load itself.
CalProtocolWindow::CalProtocolWindow(MainFrame& frame, const ProtocolServices& services, ProtocolKind kind, int titleId,
                                     QWidget* owner)
    : QDialog(owner), m_frame(frame), m_services(services), m_kind(kind)
{
    SetTag(this, titleId);
    BuildDeviceSection();
    BuildProtocolSection();
    BuildButtons();
}

// The meter the protocol comes from, and the user.
void CalProtocolWindow::BuildDeviceSection()
{
    frmDevice = new QGroupBox(this);
    frmDevice->setObjectName("frmDevice");
    auto* device = new QGridLayout(frmDevice);
    std::tie(lblMeter, lblMeterValue) = AddLine(device, 0, 0, "lblMeter", 1063);
    std::tie(lblSerNo, lblSerNoValue) = AddLine(device, 1, 0, "lblSerNo", 1064);
    std::tie(lblUser, lblUserValue) = AddLine(device, 2, 0, "lblUser", 1176);
    // Only the value column stretches; the captions' column keeps the width AlignFirstColumns
    // gives it.
    device->setColumnStretch(1, 1);
}

// The calibration's date, time, interval and type; the windows add their own lines below.
void CalProtocolWindow::BuildProtocolSection()
{
    frmProtocol = new QGroupBox(this);
    frmProtocol->setObjectName("frmProtocol");
    m_protocolGrid = new QGridLayout(frmProtocol);
    std::tie(lblCalDate, lblCalDateValue) = AddLine(m_protocolGrid, 0, 0, "lblCalDate", 1049);
    // Two pairs per row, in columns 0 and 1 and in columns 2 and 3, with the value columns 1 and 3
    // taking the extra width.
    std::tie(lblCalInterval, lblCalIntervalValue) = AddLine(m_protocolGrid, 0, 2, "lblCalInterval", 1222);
    std::tie(lblCalTime, lblCalTimeValue) = AddLine(m_protocolGrid, 1, 0, "lblCalTime", 1050);
    std::tie(lblCalMode, lblCalModeValue) = AddLine(m_protocolGrid, 1, 2, "lblCalMode", 1224);
    m_protocolGrid->setColumnStretch(1, 1);
    m_protocolGrid->setColumnStretch(3, 1);
}

void CalProtocolWindow::BuildButtons()
{
    auto button = [this](const char* name, int id) {
        auto* b = NewControl<QPushButton>(this, name, id);
        // A focused button does not become the default, so Enter does not trigger it.
        b->setAutoDefault(false);
        return b;
    };
    cmdSaveAsFile = button("cmdSaveAsFile", 1111);
    cmdReadFile = button("cmdReadFile", 1230);
    cmdPrint = button("cmdPrint", 1023);
    cmdCancel = button("cmdCancel", 1069);
    connect(cmdSaveAsFile, &QPushButton::clicked, this, &CalProtocolWindow::SaveAsFile);
    connect(cmdReadFile, &QPushButton::clicked, this, &CalProtocolWindow::ReadFile);
    connect(cmdPrint, &QPushButton::clicked, this, &CalProtocolWindow::PrintProtocol);
    // Cancel goes through the overridden reject, so the LOT question is asked before closing.
    connect(cmdCancel, &QPushButton::clicked, this, &CalProtocolWindow::reject);
}

CalProtocolWindow::~CalProtocolWindow() = default;

void CalProtocolWindow::Load(const QList<QPushButton*>& buttons, QWidget* extra)
{
    ProtocolServices& s = m_services;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->addWidget(NewHeaderBand(this, s.settings, imgHead, imgLogo));
    auto* body = new QVBoxLayout;
    body->setContentsMargins(8, 0, 8, 0);
    body->addWidget(frmDevice);
    body->addWidget(frmProtocol);
    if (extra) body->addWidget(extra);
    auto* row = new QHBoxLayout;
    for (QPushButton* b : buttons) row->addWidget(b);
    body->addLayout(row);
    layout->addLayout(body);

    LoadCaptions(this);
    AlignFirstColumns(this);
    SetWindowIcon(this, s.settings);
    SetHelpContext(this, kHelpTopic);
    for (int i = 1; i < buttons.size(); ++i) setTabOrder(buttons[i - 1], buttons[i]);

    try {
        // The labels are emptied first, so if the reading throws, nothing old is left on screen.
        ClearDisplay();
        bool failed = false, said = false;
        const bool offered = s.device.HasProtocol(m_kind);
        // The meter is read only when it keeps protocols of this kind and the LOT question lets
        // the reading go on; after Cancel the protocol held is shown unchanged.
        if (offered && ConfirmLotLoss(false)) {
            const std::optional<MeterResult> read = ReadProtocolFromMeter();
            // Example: no result (another meter operation runs) gives failed true and said false,
            // so the generic box follows at the end; a result with ok false already had its box,
            // so said keeps a second one away.
            failed = !read || !read->ok;
            said = read && !read->ok;  // the reading's box has said why
            // Every protocol read from the meter goes into the archive; only a failure is told.
            if (!failed && s.calProtocol.IsProtocolValid() && s.archiveProtocol) {
                const ArchiveNotice notice = s.archiveProtocol(s.calProtocol.Protocol());
                if (notice.warning && !notice.text.empty()) s.reporter.Warning(notice.text);
            }
        }
        // After a failed reading the protocol still held is shown, as after a failed Open.
        if (!ShowHeld()) failed = true;
        if (failed && !said) s.reporter.Error(ResText(1221));
    } catch (const std::exception& e) {
        s.reporter.Error(e.what());
    }
    // Runs after the catch as well, so the buttons always follow m_shown.
    UpdateButtons();
}

void CalProtocolWindow::SetHourglass(bool on)
{
    m_frame.SetMousePointer(on ? pointer::kHourglass : pointer::kDefault);
    if (on)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
}

std::optional<MeterResult> CalProtocolWindow::ReadProtocolFromMeter()
{
    ProtocolServices& s = m_services;
    // Only a turbidity window asks for the extended answer, and only when the device offers it.
    const bool extended = m_kind == ProtocolKind::Turbidity && s.device.HasExtendedTurbidityProtocol();
    return m_frame.RunMeterOperation(
        ResText(1149), [&](frmWait&) { return s.calProtocol.UpdateFromMeter(m_kind, extended); },
        [](const MeterResult& r) -> MeterMessage {
            // A stopped reading failed as well: the window has no protocol from the meter.
            if (r.ok) return {};
            // The failure box starts with the generic failure text, followed by the link's
            // reasons, one per line.
            std::vector<std::string> lines = r.reasons;
            lines.insert(lines.begin(), ResText(1221));
            return {MsgKind::Error, JoinLines(lines)};
        },
        this);
}

void CalProtocolWindow::ClearDisplay()
{
    // Only the shared labels are cleared here; an override in a derived window can clear its own
    // labels as well.
    for (QLabel* l : {lblMeterValue, lblSerNoValue, lblUserValue, lblCalDateValue, lblCalTimeValue,
                      lblCalIntervalValue, lblCalModeValue})
        l->clear();
    m_shown = false;
}

void CalProtocolWindow::UpdateButtons()
{
    cmdSaveAsFile->setEnabled(m_shown);
    cmdPrint->setEnabled(m_shown);
}

void CalProtocolWindow::ShowCommon(const std::string& meter, const std::string& serial, const std::string& user,
                                   const std::string& date, const std::string& time, const std::string& interval,
                                   const std::string& mode)
{
    lblMeterValue->setText(Q(meter));
    lblSerNoValue->setText(Q(serial));
    lblUserValue->setText(Q(user));
    lblCalDateValue->setText(Q(date));
    lblCalTimeValue->setText(Q(time));
    // The interval is shown through CCalProtocol::IntervalText rather than as the raw text.
    lblCalIntervalValue->setText(Q(CCalProtocol::IntervalText(interval)));
    lblCalModeValue->setText(Q(mode));
}

bool CalProtocolWindow::ShowHeld()
{
    // Cleared first so that no values of an earlier protocol survive a protocol that is not shown.
    ClearDisplay();
    const CCalProtocol& protocol = m_services.calProtocol;
    if (!protocol.IsProtocolValid() || protocol.Protocol().kind != m_kind) return true;
    m_shown = ShowProtocol();
    // Cleared again so that labels ShowProtocol filled before it failed are not left half shown.
    if (!m_shown) ClearDisplay();
    return m_shown;
}

bool CalProtocolWindow::ConfirmLotLoss(bool leaving)
{
    CCalProtocol& protocol = m_services.calProtocol;
    // Without a valid protocol there is nothing that could be saved.
    if (!protocol.LotChanged() || !protocol.IsProtocolValid()) return true;
    switch (m_services.reporter.Question(JoinLines({ResText(1178), ResText(1179)}), MsgButtons::YesNoCancelDefaultYes)) {
    // Yes goes on only when the save succeeded; a cancelled save dialog therefore returns false
    // and stops the action.
    case MsgAnswer::Yes: return SaveProtocol();
    case MsgAnswer::No:
        // When the window is not closing, a No keeps the changed flag set.
        if (leaving) protocol.ClearLotChanged();
        return true;
    default: return false;  // back to the window, everything kept
    }
}

bool CalProtocolWindow::SaveProtocol()
{
    ProtocolServices& s = m_services;
    std::string name;
    // A failed file name proposal shows the same box as a failed write.
    if (!s.calProtocol.ProposedFileName(name)) {
        s.reporter.Error(ResText(1229));
        return false;
    }
    const QString path = AskSaveFileName(this, ResQString(1112), ResQString(1113), "csv", Q(name));
    if (path.isEmpty()) return false;  // cancelled
    if (!s.calProtocol.SaveToFile(path.toStdString())) {
        s.reporter.Error(ResText(1229));
        return false;
    }
    // The audit entry is made only after the file was written, with the path and the serial
    // number.
    if (s.audit) s.audit(AuditAction::ProtocolSaved, path.toStdString(), s.calProtocol.Protocol().strSerNo);
    return true;
}

void CalProtocolWindow::SaveAsFile()
{
    try {
        // The button is disabled without m_shown; the guard covers direct calls. The result is not
        // needed because SaveProtocol shows its own boxes.
        if (m_shown) SaveProtocol();
    } catch (const std::exception& e) {
        m_services.reporter.Error(e.what());
    }
}

void CalProtocolWindow::ReadFile()
{
    ProtocolServices& s = m_services;
    try {
        if (!ConfirmLotLoss(false)) return;
        const QString path = AskOpenFileName(this, ResQString(1230), ResQString(1113), "csv");
        if (path.isEmpty()) return;  // cancelled
        bool otherKind = false;
        // A file that is not taken leaves the protocol held, and shown, as it was.
        if (!s.calProtocol.ReadFromFile(path.toStdString(), m_kind, otherKind)) {
            s.reporter.Error(ResText(otherKind ? 1221 : 1180));
            return;
        }
        if (!ShowHeld()) s.reporter.Error(ResText(1221));
        // The early returns leave the buttons as they were, which matches the protocol that stays
        // held.
        UpdateButtons();
    } catch (const std::exception& e) {
        s.reporter.Error(e.what());
    }
}

void CalProtocolWindow::PrintProtocol()
{
    ProtocolServices& s = m_services;
    try {
        if (!m_shown) return;
        PagePrinter& print = s.print;
        if (!print.PrinterAvailable()) return s.reporter.Error(ResText(1211));
        // The printer's name is appended to the question, so the user sees where the printout
        // goes.
        const std::string question = ResText(1210) + " " + print.PrinterName();
        if (s.reporter.Ask(MsgKind::Information, res::Information, question, MsgButtons::YesNo) != MsgAnswer::Yes)
            return;
        // The moment is taken before printing and passed on as the printout's time.
        const DateTime when = s.clock.Now();
        SetHourglass(true);
        const bool printed = PrintCalProtocol(print, s.calProtocol, s.dateTimes, when);
        SetHourglass(false);
        // A failure the printer has already reported gets no second box.
        if (!printed && !print.FailureReported()) s.reporter.Error(ResText(1209));
        if (printed && s.audit) s.audit(AuditAction::ProtocolPrinted, print.PrinterName(), s.calProtocol.Protocol().strSerNo);
    } catch (const std::exception& e) {
        // Reset in the catch as well, so a throw does not leave the wait cursor on.
        SetHourglass(false);
        s.reporter.Error(e.what());
    }
}

void CalProtocolWindow::reject()
{
    try {
        // On Cancel, on a failed save or on a throw, the window stays open.
        if (!ConfirmLotLoss(true)) return;
    } catch (const std::exception& e) {
        m_services.reporter.Error(e.what());
        return;
    }
    QDialog::reject();
}

}  // namespace kelvra
