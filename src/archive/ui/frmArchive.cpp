/*
 * The archive's main dialog: a filter frame, a red line of due calibrations, a grid of the records
 * found, their count and a row of buttons. After construction Open must succeed before exec, since
 * it fetches the archive that every handler then uses; it also fills the meter choices, shows due
 * calibrations and runs the first search. Search turns the fields into a RecordFilter for
 * ArchiveRecordModel. Trend, print, export and calibrations take the model's filter, so they act
 * on the last search and not on fields edited since. Trend and print read every record through
 * ReadRecords, export goes through ExportRecords, and the calibration history and audit trail open
 * dialogs of their own over the same archive.
 */
#include "archive/ui/frmArchive.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "archive/RecordExport.h"
#include "archive/ui/ArchiveRecordModel.h"
#include "archive/ui/ArchiveWindows.h"
#include "archive/ui/frmAuditTrail.h"
#include "archive/ui/frmCalHistory.h"
#include "archive/ui/frmTrend.h"
#include "core/EventPump.h"
#include "core/Platform.h"
#include "core/Reporter.h"
#include "core/StringTable.h"
#include "measure/CPrint.h"
#include "settings/CLogin.h"
#include "ui/Dialogs.h"
#include "ui/LoadCaptions.h"

namespace kelvra {

// The model is parented to the dialog, which deletes it. Connect runs last, once every control it
// wires exists.
frmArchive::frmArchive(const ArchiveServices& services, QWidget* owner)
    : QDialog(owner), m_services(services), m_model(new ArchiveRecordModel(this))
{
    setObjectName("frmArchive");
    SetTag(this, txt::kArchiveTitle);
    QWidget* filters = BuildFilters();
    lblDue = NewNoticeLabel(this, "lblDue");
    lblDue->setWordWrap(true);
    lblDue->hide();
    grdRecords = NewRecordGrid(this, "grdRecords");
    grdRecords->setModel(m_model);
    lblCount = NewWindowLabel(this, "lblCount");
    QWidget* buttons = BuildButtons();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(filters);
    layout->addWidget(lblDue);
    layout->addWidget(grdRecords, 1);
    layout->addWidget(lblCount);
    layout->addWidget(buttons);

    LoadCaptions(this);
    SetWindowIcon(this, m_services.settings);
    SetHelpContext(this, help::kArchiveWindow);
    // 1000 x 660, smaller on a small screen.
    FitToScreen(this, 1000, 660);
    Connect();
}

QWidget* frmArchive::BuildFilters()
{
    auto* frame = new QGroupBox(this);
    frame->setObjectName("frmFilter");
    SetTag(frame, txt::kArchiveFilter);
    cboMeter = NewControl<QComboBox>(frame, "cboMeter", 0);
    txtProgram = NewControl<QLineEdit>(frame, "txtProgram", 0);
    txtCitation = NewControl<QLineEdit>(frame, "txtCitation", 0);
    txtSample = NewControl<QLineEdit>(frame, "txtSample", 0);
    txtFrom = NewControl<QLineEdit>(frame, "txtFrom", 0);
    txtTo = NewControl<QLineEdit>(frame, "txtTo", 0);
    for (QLineEdit* date : {txtFrom, txtTo}) date->setPlaceholderText(ResQString(txt::kArchiveDateHint));
    cboValidity = NewControl<QComboBox>(frame, "cboValidity", 0);
    // The item order gives indexes 0 all, 1 only valid and 2 only invalid, which FilterOf depends
    // on.
    cboValidity->addItems({ResQString(txt::kArchiveAll), ResQString(txt::kArchiveOnlyValid), ResQString(txt::kArchiveOnlyInvalid)});
    txtText = NewControl<QLineEdit>(frame, "txtText", 0);
    cmdSearch = NewControl<QPushButton>(frame, "cmdSearch", txt::kArchiveSearch);
    // Enter anywhere in the dialog searches; the other buttons turn auto-default off so that
    // focusing them doesn't take Enter away.
    cmdSearch->setDefault(true);
    lblDateProblem = NewNoticeLabel(frame, "lblDateProblem");

    // Two rows of four fields, each with its caption as the field's buddy (Alt+letter).
    const struct {
        QWidget* field;
        const char* name;
        int caption;
    } fields[] = {
        {cboMeter, "lblMeter", txt::kArchiveMeter},       {txtProgram, "lblProgram", txt::kArchiveProgram},
        {txtCitation, "lblCitation", txt::kArchiveCitation}, {txtSample, "lblSample", txt::kArchiveSample},
        {txtFrom, "lblFrom", txt::kArchiveFrom},          {txtTo, "lblTo", txt::kArchiveTo},
        {cboValidity, "lblValidity", txt::kArchiveValidity}, {txtText, "lblText", txt::kArchiveText},
    };
    auto* grid = new QGridLayout(frame);
    for (size_t i = 0; i < std::size(fields); ++i) {
        QLabel* caption = NewCaption(frame, fields[i].name, fields[i].caption, fields[i].field);
        // Example: i = 5 (txtTo) gives row 1, column 2, so its caption sits in column 2 and the
        // field in column 3. The search button takes column 8 and the date notice spans row 2.
        const int row = static_cast<int>(i / 4), column = static_cast<int>(i % 4) * 2;
        grid->addWidget(caption, row, column);
        grid->addWidget(fields[i].field, row, column + 1);
        // Only the field columns stretch, so the captions keep their width.
        grid->setColumnStretch(column + 1, 1);
    }
    grid->addWidget(cmdSearch, 0, 8);
    grid->addWidget(lblDateProblem, 2, 0, 1, 9);
    lblDateProblem->hide();
    return frame;
}

QWidget* frmArchive::BuildButtons()
{
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    cmdOrigin = NewControl<QPushButton>(row, "cmdOrigin", txt::kArchiveOrigin);
    cmdTrend = NewControl<QPushButton>(row, "cmdTrend", txt::kArchiveTrend);
    cmdCalibrations = NewControl<QPushButton>(row, "cmdCalibrations", txt::kArchiveCalibrations);
    cmdAudit = NewControl<QPushButton>(row, "cmdAudit", txt::kArchiveAuditTrail);
    cmdPrint = NewControl<QPushButton>(row, "cmdPrint", txt::kArchivePrint);
    cmdExport = NewControl<QPushButton>(row, "cmdExport", txt::kArchiveExport);
    cmdClose = NewControl<QPushButton>(row, "cmdClose", txt::kArchiveClose);
    for (QPushButton* b : {cmdOrigin, cmdTrend, cmdCalibrations, cmdAudit, cmdPrint, cmdExport}) {
        b->setAutoDefault(false);
        layout->addWidget(b);
    }
    // The stretch pushes Close to the right edge, away from the other buttons.
    layout->addStretch(1);
    cmdClose->setAutoDefault(false);
    layout->addWidget(cmdClose);
    return row;
}

void frmArchive::Connect()
{
    connect(cmdSearch, &QPushButton::clicked, this, &frmArchive::Search);
    for (QLineEdit* field : {txtProgram, txtCitation, txtSample, txtFrom, txtTo, txtText})
        connect(field, &QLineEdit::returnPressed, this, &frmArchive::Search);
    // Dates are checked on every keystroke, so the notice appears while typing.
    for (QLineEdit* date : {txtFrom, txtTo}) connect(date, &QLineEdit::textChanged, this, &frmArchive::CheckDates);
    connect(cmdOrigin, &QPushButton::clicked, this, &frmArchive::ShowOrigin);
    connect(grdRecords, &QTableView::doubleClicked, this, &frmArchive::ShowOrigin);
    connect(cmdTrend, &QPushButton::clicked, this, &frmArchive::ShowTrend);
    connect(cmdCalibrations, &QPushButton::clicked, this, &frmArchive::ShowCalibrations);
    connect(cmdAudit, &QPushButton::clicked, this, &frmArchive::ShowAuditTrail);
    connect(cmdPrint, &QPushButton::clicked, this, &frmArchive::PrintShown);
    connect(cmdExport, &QPushButton::clicked, this, &frmArchive::ExportShown);
    connect(cmdClose, &QPushButton::clicked, this, &frmArchive::reject);
}

bool frmArchive::Open()
{
    std::string error;
    m_archive = m_services.open(error);
    if (!m_archive) {
        // An empty reason from `open` means the archive is switched off, and that text is shown
        // instead. On false nothing is searched, and the dialog should not be shown.
        m_services.reporter.Error(error.empty() ? ResText(txt::kArchiveOff) : error);
        return false;
    }
    std::vector<archive::StoredMeter> meters;
    if (!m_archive->Meters(meters, error)) {
        m_services.reporter.Error(error);
        return false;
    }
    // The "all" entry has null data; each meter carries serial and model as a two-item list, which
    // FilterOf reads back.
    cboMeter->addItem(ResQString(txt::kArchiveAll), QVariant());
    // Each meter is its model with its serial number.
    for (const archive::StoredMeter& m : meters)
        cboMeter->addItem(Q(archive::SerialNumberShown(m.serial) + " (" + m.name + ")"), QStringList{Q(m.serial), Q(m.name)});
    ShowDue();
    Search();
    return true;
}

bool frmArchive::FilterOf(archive::RecordFilter& f, std::string& reason) const
{
    // The filter is reset, so fields left empty filter nothing. The "all" entry's null data gives
    // an empty list, so meter and model stay empty.
    f = {};
    const QStringList meter = cboMeter->currentData().toStringList();
    if (meter.size() == 2) f.meter = meter[0].toStdString(), f.model = meter[1].toStdString();
    f.program = txtProgram->text().trimmed().toStdString();
    f.citation = txtCitation->text().trimmed().toStdString();
    f.sampleId = txtSample->text().trimmed().toStdString();
    f.text = txtText->text().trimmed().toStdString();
    // Index 0 leaves both flags false, meaning all records.
    f.onlyValid = cboValidity->currentIndex() == 1;
    f.onlyInvalid = cboValidity->currentIndex() == 2;
    // The other fields are filled even when the dates are refused; callers use `f` only on true.
    reason = TypedRangeRefusal(txtFrom, txtTo, f.from, f.to);
    return reason.empty();
}

// A date that cannot be read, or "bis" before "von", is said where it is typed, and the
// search waits until it is mended.
void frmArchive::CheckDates()
{
    archive::RecordFilter f;
    std::string reason;
    const bool ok = FilterOf(f, reason);
    lblDateProblem->setText(Q(reason));
    lblDateProblem->setVisible(!ok);
    // Search is disabled and both date fields turn red until the range can be read.
    cmdSearch->setEnabled(ok);
    for (QLineEdit* date : {txtFrom, txtTo}) date->setStyleSheet(ok ? QString() : "background: #ffe0e0;");
}

void frmArchive::Search()
{
    archive::RecordFilter f;
    std::string reason;
    if (!FilterOf(f, reason)) {
        // A search started with Enter while the dates are refused shows the reason and leaves the
        // grid as it was.
        CheckDates();
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::string error;
    const bool shown = m_model->Show(m_archive, f, error);
    QApplication::restoreOverrideCursor();
    // A failed Show leaves the model empty, so besides the message the count line reads "nothing
    // found".
    if (!shown) m_services.reporter.Error(error);
    lblCount->setText(m_model->Count() == 0 ? ResQString(txt::kArchiveNothingFound)
                                            : ResQString(txt::kArchiveCount).arg(m_model->Count()));
    const bool any = m_model->Count() > 0;
    // Calibrations and audit trail are not in this list; they don't need found records.
    for (QPushButton* b : {cmdOrigin, cmdTrend, cmdPrint, cmdExport}) b->setEnabled(any);
    // The first row is selected, so origin and trend have a current record straight away.
    if (any) grdRecords->selectRow(0);
}

void frmArchive::ShowDue()
{
    std::vector<archive::DueCalibration> due;
    std::string error;
    // A failed query hides the line just as an empty list does; it is never reported.
    if (!m_archive->DueCalibrations(TodayIso(m_services.clock), due, error) || due.empty()) {
        lblDue->hide();
        return;
    }
    QStringList meters;
    // Each meter appears as name, serial, then its due text, and the meters are joined with "; ".
    for (const archive::DueCalibration& d : due) meters << Q(d.meterName + " " + archive::SerialNumberShown(d.serial) + ": " + DueText(d.overdueDays));
    lblDue->setText(ResQString(txt::kArchiveDueList).arg(meters.join("; ")));
    lblDue->show();
}

void frmArchive::ShowOrigin()
{
    // With no row selected the row is -1, RecordAt gives nullptr and the user is asked to choose a
    // record.
    const archive::StoredRecord* r = m_model->RecordAt(grdRecords->currentIndex().row());
    if (!r) return m_services.reporter.Information(ResText(txt::kArchiveChooseRecord));
    archive::ImportDetails d;
    std::string error;
    if (!m_archive->Import(r->importId, d, error)) return m_services.reporter.Error(error);
    m_services.reporter.Information(OriginText(d));
}

bool frmArchive::AllFound(const archive::RecordFilter& filter, std::vector<archive::StoredRecord>& records)
{
    return ReadRecords(m_services, this, *m_archive, filter, records);
}

void frmArchive::ShowTrend()
{
    // The trend uses the last search's filter; without a program or citation it is narrowed to the
    // selected record's program.
    archive::RecordFilter f = m_model->Filter();
    // One parameter: the filter's, or that of the record chosen in the grid.
    if (f.program.empty() && f.citation.empty()) {
        const archive::StoredRecord* r = m_model->RecordAt(grdRecords->currentIndex().row());
        if (!r || r->record.program.empty()) return m_services.reporter.Information(ResText(txt::kTrendNeedsParameter));
        f.program = r->record.program;
    }
    std::vector<archive::StoredRecord> records;
    // On false a message has been shown already, or the user stopped the read.
    if (!AllFound(f, records)) return;
    frmTrend trend(m_services, this);
    // The trend is titled by the program, or by the citation when no program is set.
    trend.Show(f.program.empty() ? f.citation : f.program, records);
    trend.exec();
}

void frmArchive::ShowCalibrations()
{
    frmCalHistory history(m_services, *m_archive, this);
    // The meter of the last search, which is empty when all meters were searched.
    if (history.Open(m_model->Filter().meter)) history.exec();
}

void frmArchive::ShowAuditTrail()
{
    frmAuditTrail trail(m_services, *m_archive, this);
    if (trail.Open()) trail.exec();
}

void frmArchive::PrintShown()
{
    std::vector<archive::StoredRecord> records;
    if (!AllFound(m_model->Filter(), records)) return;
    MeasurementDataSet data;
    // Every record is built into one data set; records whose columns differ are refused with a
    // message.
    if (!archive::RecordsAsDataSet(records, m_services.login.UserName(), m_services.clock.Now(), data))
        return m_services.reporter.Error(ResText(txt::kArchiveMixedColumnsShown));
    CPrint& print = m_services.print;
    if (!print.PrinterAvailable()) return m_services.reporter.Error(ResText(1211));
    const std::string question = ResText(1210) + " " + print.PrinterName();
    // The user must answer Yes to the question naming the printer, or nothing is printed.
    if (m_services.reporter.Ask(MsgKind::Information, 1054, question, MsgButtons::YesNo) != MsgAnswer::Yes) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool printed = print.PrintMVals(data);
    QApplication::restoreOverrideCursor();
    // The audit entry is made only after a successful print, and only when a sink is set.
    if (printed && m_services.audit) m_services.audit(AuditAction::Print, print.PrinterName(), ResFormat(txt::kArchiveRecordsDetail, {std::to_string(records.size())}));
    // A generic error is given only if the printer did not report its own failure already.
    if (!printed && !print.FailureReported()) m_services.reporter.Error(ResText(1209));
}

void frmArchive::ExportShown()
{
    // The file name proposed is the window's title text.
    ExportRecords(m_services, this, *m_archive, m_model->Filter(), ResQString(txt::kArchiveTitle));
}

}  // namespace kelvra
