#pragma once
// What the archive's windows share: their help topics, labels, grids and size, the German
// texts of a due calibration and of a record's origin, and the export of records.
#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "archive/Archive.h"
#include "archive/ui/ArchiveServices.h"

class QLabel;
class QLineEdit;
class QTableView;
class QWidget;

namespace kelvra {

class Clock;

namespace help {
constexpr int kArchiveWindow = 40000;
constexpr int kTrendWindow = 40010;
constexpr int kCalHistoryWindow = 40020;
constexpr int kAuditTrailWindow = 40030;
}  // namespace help

// A label for texts from the archive: shown as they are, never read as markup.
QLabel* NewWindowLabel(QWidget* parent, const char* name);
// A field's caption with its Alt letter: the text of `captionId`, the field its buddy.
QLabel* NewCaption(QWidget* parent, const char* name, int captionId, QWidget* field);
// A line in red for what needs the user's attention (a due calibration, a date refused).
QLabel* NewNoticeLabel(QWidget* parent, const char* name);
// The range typed in the "von" and "bis" fields as ISO bounds; "" when it can be used, else why
// not ("Kein Datum: ...", "„bis“ liegt vor „von“.").
std::string TypedRangeRefusal(const QLineEdit* from, const QLineEdit* to, std::string& isoFrom, std::string& isoTo);
// A read-only grid of whole rows, one selected at a time.
QTableView* NewRecordGrid(QWidget* parent, const char* name);
// `width` x `height`, or less on a small screen.
void FitToScreen(QWidget* window, int width, int height);

// Today as "YYYY-MM-DD" by the clock.
std::string TodayIso(Clock& clock);
// "pH-Kalibrierung seit N Tagen fällig" (today, one day, N days).
std::string DueText(int64_t overdueDays);
// When, by whom, on which PC and from which meter or file a record's import came.
std::string OriginText(const archive::ImportDetails& details);

// Asks for a file and writes the records `filter` finds into it as the user chooses: .xlsx
// first, then CSV with ";" and decimal comma or "," and point, then .xls. A worksheet takes
// records of one kind of meter; the CSV of records of several kinds has the archive's own
// columns and is written as the records are read. An export that takes long shows the wait
// window and can be stopped there: the file is then left as it was. One message on failure;
// the export is recorded in the audit trail.
void ExportRecords(const ArchiveServices& services, QWidget* parent, archive::Archive& archive,
                   const archive::RecordFilter& filter, const QString& proposedName);

// A long read of the archive in the window's own thread: once it has taken 0.2 s the wait window
// shows (with the count so far) and takes the input, and Abbrechen there stops the read.
class ArchiveWait {
public:
    ArchiveWait(const ArchiveServices& services, QWidget* owner, int textId);
    ~ArchiveWait();
    ArchiveWait(const ArchiveWait&) = delete;
    ArchiveWait& operator=(const ArchiveWait&) = delete;
    // Between two pieces of work: lets the windows' events run; false once the user stopped.
    bool GoOn(int64_t recordsSoFar);
    bool Stopped() const { return m_stopped; }

private:
    const ArchiveServices& m_services;
    QWidget* m_owner;
    int m_textId;
    int64_t m_started;
    std::unique_ptr<class frmWait> m_wait;
    bool m_stopped = false;
};

// Every record `filter` finds, read a page at a time behind an ArchiveWait; false after a
// message, or without one when the user stopped.
bool ReadRecords(const ArchiveServices& services, QWidget* owner, archive::Archive& archive,
                 const archive::RecordFilter& filter, std::vector<archive::StoredRecord>& records);

}  // namespace kelvra
