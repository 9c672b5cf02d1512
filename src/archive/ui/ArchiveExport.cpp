// The export of archived records, in the formats and through the writers of the document window.
#include <QApplication>

#include "archive/RecordExport.h"
#include "archive/ui/ArchiveWindows.h"
#include "core/FileIO.h"
#include "core/EventPump.h"
#include "core/Platform.h"
#include "core/Reporter.h"
#include "core/StringTable.h"
#include "measure/DataSetExport.h"
#include "settings/CLogin.h"
#include "ui/FileDialogs.h"
#include "ui/LoadCaptions.h"

namespace kelvra {

void ExportRecords(const ArchiveServices& s, QWidget* parent, const std::vector<archive::StoredRecord>& records,
                   const QString& proposedName)
{
    const std::vector<ExportChoice> choices = ExportChoicesFor(s.dateTimes.DecimalSeparator());
    QList<SaveFormat> formats;
    for (const ExportChoice& c : choices) formats.append({ResQString(c.filterTextId), c.extension});
    int chosen = 0;
    const QString file = AskSaveFileName(parent, ResQString(txt::kArchiveExportTitle), formats, proposedName, chosen);
    if (file.isEmpty()) return;
    const std::string path = file.toStdString();
    const ExportFormat format = choices[static_cast<size_t>(chosen)].format;
    MeasurementDataSet data;
    const bool oneKind = archive::RecordsAsDataSet(records, s.login.UserName(), s.clock.Now(), data);
    const bool csv = format == ExportFormat::CsvSemicolon || format == ExportFormat::CsvComma;
    if (!oneKind && !csv) return s.reporter.Error(ResText(txt::kArchiveMixedColumnsShown));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::string error;
    // Records of several kinds of meter have no column set in common: the archive's own columns.
    const bool written = oneKind ? ExportDataSet(data, nullptr, format, path, s.exportExcel, s.dateTimes, error)
                                 : WriteFileReplacing(path, "\xEF\xBB\xBF" + archive::RecordsCsv(records), error);
    QApplication::restoreOverrideCursor();
    if (!written) {
        if (!error.empty()) s.reporter.Error(error);
        return;
    }
    if (s.audit) s.audit(AuditAction::ArchiveExport, path, ResFormat(txt::kArchiveRecordsDetail, {std::to_string(records.size())}));
}

}  // namespace kelvra
