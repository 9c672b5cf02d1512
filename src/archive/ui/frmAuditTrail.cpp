/*
 * Shows the audit trail read-only in a six-column grid. Open first checks that the archive answers
 * at all, then runs Search, which reads the entries matching the typed user, action and date range
 * into m_entries and fills the grid and the count line from them. ExportShown writes the same
 * m_entries as a semicolon-separated file, so the export holds what the last search put in the
 * grid. Search runs from the button, from Enter in any text field, and from Open.
 */
#include "archive/ui/frmAuditTrail.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/CsvField.h"
#include "archive/ui/ArchiveWindows.h"
#include "core/FileIO.h"
#include "core/Reporter.h"
#include "core/StringTable.h"
#include "ui/Dialogs.h"
#include "ui/FileDialogs.h"
#include "ui/LoadCaptions.h"

namespace kelvra {

frmAuditTrail::frmAuditTrail(const ArchiveServices& services, archive::Archive& archive, QWidget* owner)
    : QDialog(owner), m_services(services), m_archive(archive)
{
    setObjectName("frmAuditTrail");
    SetTag(this, txt::kAuditTitle);
    txtUser = NewControl<QLineEdit>(this, "txtUser", 0);
    cboAction = NewControl<QComboBox>(this, "cboAction", 0);
    cboAction->addItem(ResQString(txt::kArchiveAll), QString());
    // One item per action from the first enum value up to ArchiveExport, with the display name
    // also as item data so Search can pass it as the filter; the "all" item above carries empty
    // data, which makes f.action empty.
    for (int i = 0; i <= static_cast<int>(AuditAction::ArchiveExport); ++i) {
        const QString name = Q(std::string(AuditActionName(static_cast<AuditAction>(i))));
        cboAction->addItem(name, name);
    }
    txtFrom = NewControl<QLineEdit>(this, "txtFrom", 0);
    txtTo = NewControl<QLineEdit>(this, "txtTo", 0);
    for (QLineEdit* date : {txtFrom, txtTo}) date->setPlaceholderText(ResQString(txt::kArchiveDateHint));
    cmdSearch = NewControl<QPushButton>(this, "cmdSearch", txt::kArchiveSearch);
    cmdSearch->setDefault(true);
    lblProblem = NewNoticeLabel(this, "lblProblem");
    lblProblem->hide();

    auto* filters = new QGridLayout;
    const struct {
        QWidget* field;
        const char* name;
        int caption;
    } fields[] = {{txtUser, "lblUser", txt::kAuditUser}, {cboAction, "lblAction", txt::kAuditAction},
                  {txtFrom, "lblFrom", txt::kArchiveFrom}, {txtTo, "lblTo", txt::kArchiveTo}};
    // Each filter takes two grid columns, caption at 2i and field at 2i+1: the fourth one (txtTo,
    // i=3) lands in columns 6 and 7, which is why the search button goes into column 8.
    for (size_t i = 0; i < std::size(fields); ++i) {
        QLabel* caption = NewCaption(this, fields[i].name, fields[i].caption, fields[i].field);
        filters->addWidget(caption, 0, static_cast<int>(i) * 2);
        filters->addWidget(fields[i].field, 0, static_cast<int>(i) * 2 + 1);
    }
    filters->addWidget(cmdSearch, 0, 8);

    grdEntries = new QTableWidget(0, 6, this);
    grdEntries->setObjectName("grdEntries");
    grdEntries->setHorizontalHeaderLabels(ResQString(txt::kAuditColumns).split(';'));
    grdEntries->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdEntries->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdEntries->horizontalHeader()->setStretchLastSection(true);
    grdEntries->verticalHeader()->hide();
    lblCount = NewWindowLabel(this, "lblCount");
    cmdExport = NewControl<QPushButton>(this, "cmdExport", txt::kArchiveExport);
    cmdClose = NewControl<QPushButton>(this, "cmdClose", txt::kArchiveClose);
    // Not auto-default, so focusing them does not take Enter away from cmdSearch, the default
    // button.
    for (QPushButton* b : {cmdExport, cmdClose}) b->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(lblCount, 1);
    buttons->addWidget(cmdExport);
    buttons->addWidget(cmdClose);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(lblProblem);
    layout->addWidget(grdEntries, 1);
    layout->addLayout(buttons);
    LoadCaptions(this);
    SetWindowIcon(this, m_services.settings);
    SetHelpContext(this, help::kAuditTrailWindow);
    FitToScreen(this, 900, 600);
    Connect();
}

void frmAuditTrail::Connect()
{
    connect(cmdSearch, &QPushButton::clicked, this, &frmAuditTrail::Search);
    for (QLineEdit* field : {txtUser, txtFrom, txtTo}) connect(field, &QLineEdit::returnPressed, this, &frmAuditTrail::Search);
    connect(cmdExport, &QPushButton::clicked, this, &frmAuditTrail::ExportShown);
    connect(cmdClose, &QPushButton::clicked, this, &frmAuditTrail::reject);
}

bool frmAuditTrail::Open()
{
    std::vector<archive::AuditEntry> entries;
    std::string error;
    // Reads with an empty filter only to learn whether the archive answers; these entries are
    // dropped and Search reads again with the typed filters.
    if (!m_archive.AuditTrail({}, entries, error)) {
        m_services.reporter.Error(error);
        return false;
    }
    Search();
    return true;
}

void frmAuditTrail::Search()
{
    archive::AuditFilter f;
    f.user = txtUser->text().trimmed().toStdString();
    f.action = cboAction->currentData().toString().toStdString();
    // An empty reason means both dates were accepted; otherwise the reason is shown and the method
    // stops before m_entries is cleared, so grid, count and export keep the previous result.
    const std::string reason = TypedRangeRefusal(txtFrom, txtTo, f.from, f.to);
    lblProblem->setText(Q(reason));
    lblProblem->setVisible(!reason.empty());
    if (!reason.empty()) return;
    // Cleared before the read so results are not added to those of the previous search; after a
    // failed read the grid shows whatever AuditTrail left in the vector.
    m_entries.clear();
    std::string error;
    if (!m_archive.AuditTrail(f, m_entries, error)) m_services.reporter.Error(error);
    grdEntries->setRowCount(static_cast<int>(m_entries.size()));
    for (int row = 0; row < static_cast<int>(m_entries.size()); ++row) {
        const archive::AuditEntry& e = m_entries[static_cast<size_t>(row)];
        // This order matches the six header columns and the export's header line.
        const std::string* texts[] = {&e.at, &e.user, &e.pc, &e.action, &e.object, &e.detail};
        for (int c = 0; c < 6; ++c) grdEntries->setItem(row, c, new QTableWidgetItem(Q(*texts[c])));
    }
    grdEntries->resizeColumnsToContents();
    lblCount->setText(m_entries.empty() ? ResQString(txt::kAuditNothingFound) : ResQString(txt::kAuditCount).arg(m_entries.size()));
    cmdExport->setEnabled(!m_entries.empty());
}

void frmAuditTrail::ExportShown()
{
    const QString file = AskSaveFileName(this, ResQString(txt::kArchiveExportTitle), ResQString(txt::kCsvFilter), "csv",
                                         ResQString(txt::kAuditTitle));
    if (file.isEmpty()) return;
    // A UTF-8 byte order mark precedes the header line; every row ends in CR LF.
    std::string text = "\xEF\xBB\xBF" "AT;USER;PC;ACTION;OBJECT;DETAIL\r\n";
    for (const archive::AuditEntry& e : m_entries) {
        std::string line;
        // Fields are joined by ';' and each passes through CsvField with the same separator.
        for (const std::string* field : {&e.at, &e.user, &e.pc, &e.action, &e.object, &e.detail})
            line += (line.empty() ? "" : ";") + CsvField(*field, ';');
        text += line + "\r\n";
    }
    std::string error;
    // The file is built from m_entries, not from the grid cells; a failed write is only reported.
    if (!WriteFileReplacing(file.toStdString(), text, error)) m_services.reporter.Error(error);
}

}  // namespace kelvra
