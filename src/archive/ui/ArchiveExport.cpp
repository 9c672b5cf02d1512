// The export of archived records, in the formats and through the writers of the document window.
#include <QApplication>
#include <set>

#include "archive/RecordExport.h"
#include "archive/ui/ArchiveWindows.h"
#include "core/FileIO.h"
#include "core/EventPump.h"
#include "core/Platform.h"
#include "core/Reporter.h"
#include "core/StringTable.h"
#include "link/DeviceCatalogue.h"
#include "ui/Dialogs.h"
#include "measure/DataSetExport.h"
#include "settings/CLogin.h"
#include "ui/FileDialogs.h"
#include "ui/LoadCaptions.h"

namespace kelvra {

// The wait cursor is set at once, but the wait window itself is only made later by GoOn. m_started
// is the clock's time in ms, which GoOn measures its 0.2 s against.
ArchiveWait::ArchiveWait(const ArchiveServices& services, QWidget* owner, int textId)
    : m_services(services), m_owner(owner), m_textId(textId), m_started(services.clock.NowMs())
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

// This pops the override cursor pushed by the constructor, and closes the wait window if GoOn ever
// showed one. In ExportRecords the reading wait ends before the exporting wait is made, so the
// pushes and pops pair up in order.
ArchiveWait::~ArchiveWait()
{
    if (m_wait) m_wait->Unload();
    QApplication::restoreOverrideCursor();
}

// Example: made at 1000 ms and called at 1150 ms, it returns true with no window and no events
// run. At 1250 ms, 250 >= 200, so the window appears and from then on every call runs the pending
// events.
bool ArchiveWait::GoOn(int64_t recordsSoFar)
{
    constexpr int64_t kQuietMs = 200;
    // The window's cancel callback and its Cancelled() both lead to m_stopped. The callback
    // captures this, so the window must not outlive the ArchiveWait, which its unique_ptr ensures.
    if (!m_wait && m_services.clock.NowMs() - m_started >= kQuietMs) {
        m_wait = std::make_unique<frmWait>(m_owner, m_services.settings, [this] { m_stopped = true; });
        // Nothing else is touched while the records are read: the read goes on under the window.
        m_wait->setWindowModality(Qt::ApplicationModal);
        m_wait->show();
        m_wait->SetText(ResText(m_textId));
    }
    if (!m_wait) return true;
    m_wait->SetProgress(ResFormat(txt::kArchiveRecordsSoFar, {std::to_string(recordsSoFar)}));
    // Running the events here is what lets the Abbrechen click arrive, while the modal window
    // keeps all other input out.
    QCoreApplication::processEvents();
    // Once set, m_stopped stays set, so every later call returns false.
    m_stopped = m_stopped || m_wait->Cancelled();
    return !m_stopped;
}

// The records are appended to whatever `records` already holds. When the callback returns false
// the read stops; an empty error then means the user stopped, so no message is given.
bool ReadRecords(const ArchiveServices& s, QWidget* owner, archive::Archive& archive, const archive::RecordFilter& filter,
                 std::vector<archive::StoredRecord>& records)
{
    ArchiveWait wait(s, owner, txt::kArchiveReading);
    std::string error;
    constexpr size_t kBetweenEvents = 500;
    const bool read = archive.ForEachRecord(filter, [&](const archive::StoredRecord& r) {
        records.push_back(r);
        // GoOn is reached only on each 500th record: with 1499 records it runs at 500 and 1000
        // only.
        return records.size() % kBetweenEvents != 0 || wait.GoOn(static_cast<int64_t>(records.size()));
    }, error, kBetweenEvents);
    if (!read && !error.empty()) s.reporter.Error(error);
    return read;
}

void ExportRecords(const ArchiveServices& s, QWidget* parent, archive::Archive& archive, const archive::RecordFilter& filter,
                   const QString& proposedName)
{
    // The choice the save dialog returns indexes `choices`, since `formats` is built in the same
    // order.
    const std::vector<ExportChoice> choices = ExportChoicesFor(s.dateTimes.DecimalSeparator());
    QList<SaveFormat> formats;
    for (const ExportChoice& c : choices) formats.append({ResQString(c.filterTextId), c.extension});
    int chosen = 0;
    const QString file = AskSaveFileName(parent, ResQString(txt::kArchiveExportTitle), formats, proposedName, chosen);
    if (file.isEmpty()) return;
    const std::string path = file.toStdString();
    const ExportFormat format = choices[static_cast<size_t>(chosen)].format;
    std::string error;
    std::vector<std::string> models;
    // The meter models of all records found decide the route. Several column sets allow only CSV.
    if (!archive.RecordModels(filter, models, error)) return s.reporter.Error(error);
    std::set<ColumnSet> kinds;
    for (const std::string& m : models) kinds.insert(catalogue::ColumnSetOf(m));
    // A filter that finds nothing has no models and counts as one kind, so it takes the worksheet
    // route.
    const bool oneKind = kinds.size() <= 1;
    const bool csv = format == ExportFormat::CsvSemicolon || format == ExportFormat::CsvComma;
    if (!oneKind && !csv) return s.reporter.Error(ResText(txt::kArchiveMixedColumnsShown));
    int64_t count = 0;
    if (oneKind) {
        // The records go straight into the worksheet's data set, a page at a time.
        archive::RecordDataSet built(s.login.UserName(), s.clock.Now());
        {
            ArchiveWait wait(s, parent, txt::kArchiveReading);
            constexpr int64_t kBetweenEvents = 500;
            bool mixed = false;
            const bool read = archive.ForEachRecord(filter, [&](const archive::StoredRecord& r) {
                // Add refuses a record whose columns differ from those already added. The comma
                // expression marks this and returns false, which ends the read.
                if (!built.Add(r)) return mixed = true, false;
                return ++count % kBetweenEvents != 0 || wait.GoOn(count);
            }, error, kBetweenEvents);
            if (mixed) return s.reporter.Error(ResText(txt::kArchiveMixedColumnsShown));
            if (!read) {
                if (!error.empty()) s.reporter.Error(error);
                return;
            }
        }
        // The reading wait ended with its block, so the exporting wait starts afresh with its own
        // 0.2 s and its own text.
        const MeasurementDataSet data = built.Take();
        ArchiveWait wait(s, parent, txt::kArchiveExporting);
        // The progress callback reports the count that was read. It only keeps the wait window's
        // events running during the write.
        if (!ExportDataSet(data, nullptr, format, path, s.exportExcel, s.dateTimes, error, [&] { wait.GoOn(count); })) {
            if (!error.empty()) s.reporter.Error(error);
            return;
        }
    } else {
        // Records of several kinds of meter have no column set in common: the archive's own
        // columns, written as they are read and put in place only when complete.
        ArchiveWait wait(s, parent, txt::kArchiveExporting);
        // FileReplacement writes aside: Commit puts the file in place and Abandon leaves any
        // existing file untouched.
        FileReplacement out;
        if (!out.Open(path, error)) return s.reporter.Error(error);
        // The UTF-8 byte order mark goes first, before any record.
        out.Write("\xEF\xBB\xBF");
        const bool written = archive::WriteRecordsCsv(
            archive, filter, [&out](std::string_view piece) { return out.Write(piece); }, count, error,
            [&] { return wait.GoOn(count); });
        // The partial file is abandoned only when the user stopped or an error was given. Any
        // other failure still goes on to Commit.
        if (!written && (wait.Stopped() || !error.empty())) {
            out.Abandon();
            if (!error.empty()) s.reporter.Error(error);
            return;
        }
        if (!out.Commit(error)) return s.reporter.Error(error);
    }
    // The audit entry is made only when a sink is set. `count` holds the records read or written
    // on either route.
    if (s.audit) s.audit(AuditAction::ArchiveExport, path, ResFormat(txt::kArchiveRecordsDetail, {std::to_string(count)}));
}

}  // namespace kelvra
