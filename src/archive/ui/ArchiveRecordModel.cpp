/*
 * Serves the archive's records to a Qt grid without loading them all. Show counts what the filter
 * finds and resets the model; data then asks RecordAt for each cell shown, and RecordAt fetches
 * the row's 200-record page on first use. Pages live in a map keyed by page number, while m_used
 * orders them from most to least recently used, so the oldest page is dropped once a 41st arrives.
 * FetchPage starts each new page's seek from the nearest point it knows.
 */
#include "archive/ui/ArchiveRecordModel.h"

#include <algorithm>

#include "core/StringTable.h"
#include "ui/LoadCaptions.h"

namespace kelvra {

namespace {

// Together with kPageSize this means at most 8000 records are held at once.
constexpr size_t kPagesHeld = 40;

// The order must match both `texts` in data and the ";"-separated header text. Columns is the
// count, 13.
enum Column { Serial, Number, Date, Time, Sample, Program, Citation, Value1, Unit1, Valid1, Value2, Unit2, Valid2, Columns };

}  // namespace

ArchiveRecordModel::ArchiveRecordModel(QObject* parent) : QAbstractTableModel(parent)
{
    m_headers = ResQString(txt::kArchiveColumns).split(';');
}

// The held pages are dropped so that no records of the old filter show. With a null archive, or a
// count that failed, the grid shows no rows.
bool ArchiveRecordModel::Show(archive::Archive* archive, const archive::RecordFilter& filter, std::string& error)
{
    beginResetModel();
    m_archive = archive;
    m_filter = filter;
    m_pages.clear();
    m_used.clear();
    m_count = 0;
    const bool counted = archive && archive->CountRecords(filter, m_count, error);
    if (!counted) m_count = 0;
    endResetModel();
    return counted;
}

// Example with 1000 records and page 0 held, fetching page 2: rows 400 to 599, with 400 after them
// and 400 before. That is not fewer, so the read goes forwards skipping 400. Page 0's last record
// is nearer: (2-0-1)*200 = 200 < 400, so the read starts there and skips 200.
bool ArchiveRecordModel::FetchPage(int64_t page, std::vector<archive::StoredRecord>& records, std::string& error) const
{
    const int64_t first = page * kPageSize;
    // The last page may be short: with 1050 records, page 5 has 1000 to 1049, which is 50 rows.
    const int64_t rows = std::min<int64_t>(kPageSize, m_count - first);
    // Sought from the nearest place known, never counted off from the first record: the start,
    // the end (read backwards), or a page held.
    const archive::StoredRecord* from = nullptr;
    bool backwards = m_count - (first + rows) < first;
    int64_t skip = backwards ? m_count - (first + rows) : first;
    for (const auto& [held, heldRecords] : m_pages) {
        if (heldRecords.empty()) continue;
        if (held < page && (page - held - 1) * kPageSize < skip) {
            from = &heldRecords.back(), backwards = false, skip = (page - held - 1) * kPageSize;
        } else if (held > page && held * kPageSize - (first + rows) < skip) {
            from = &heldRecords.front(), backwards = true, skip = held * kPageSize - (first + rows);
        }
    }
    if (!m_archive->Seek(m_filter, from, backwards, skip, rows, records, error)) return false;
    // A backward read returns the records last-first, so they are reversed into row order.
    if (backwards) std::reverse(records.begin(), records.end());
    return true;
}

const archive::StoredRecord* ArchiveRecordModel::RecordAt(int row) const
{
    // A failed fetch caches nothing and returns nullptr, so the next call for that row tries
    // again.
    if (!m_archive || row < 0 || row >= m_count) return nullptr;
    const int64_t page = row / kPageSize;
    auto held = m_pages.find(page);
    if (held == m_pages.end()) {
        std::vector<archive::StoredRecord> records;
        std::string error;
        if (!FetchPage(page, records, error)) return nullptr;
        held = m_pages.emplace(page, std::move(records)).first;
        if (m_pages.size() > kPagesHeld) {
            m_pages.erase(m_used.back());
            m_used.pop_back();
        }
    } else {
        // A page already held moves to the front of m_used. The removal is linear, but over at
        // most 40 entries.
        m_used.remove(page);
    }
    m_used.push_front(page);
    const size_t at = static_cast<size_t>(row % kPageSize);
    // If the fetch returned fewer records than were counted, the rows past its end have no record.
    return at < held->second.size() ? &held->second[at] : nullptr;
}

int ArchiveRecordModel::rowCount(const QModelIndex& parent) const
{
    // Qt rows are int, so the count is capped at INT32_MAX.
    return parent.isValid() ? 0 : static_cast<int>(std::min<int64_t>(m_count, INT32_MAX));
}

int ArchiveRecordModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : Columns; }

QVariant ArchiveRecordModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid()) return {};
    // Alignment is answered without fetching any record.
    if (role == Qt::TextAlignmentRole) {
        const int c = index.column();
        const bool number = c == Number || c == Value1 || c == Value2;
        return QVariant::fromValue(Qt::Alignment(number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
    const archive::StoredRecord* s = RecordAt(index.row());
    if (!s) return {};
    const archive::ArchivedRecord& r = s->record;
    // Values as the meter sent them: "<0.02" stays "<0.02".
    const std::string serial = archive::SerialNumberShown(s->serial);
    const std::string* texts[] = {&serial,          &r.number,       &r.date,         &r.time,        &r.sampleId,
                                  &r.program,       &r.citation,     &r.value1.value, &r.value1.unit, &r.value1.valid,
                                  &r.value2.value,  &r.value2.unit,  &r.value2.valid};
    // The tooltip appears only on the serial column and gives the meter's name and serial.
    if (role == Qt::ToolTipRole) return index.column() == Serial ? Q(s->meterName + " " + serial) : QVariant();
    return Q(*texts[index.column()]);
}

QVariant ArchiveRecordModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole) return {};
    // The row header is the 1-based row number.
    if (orientation == Qt::Vertical) return section + 1;
    return m_headers.value(section);
}

}  // namespace kelvra
