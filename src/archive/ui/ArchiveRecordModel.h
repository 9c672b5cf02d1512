#pragma once
// The archive's records for a grid: the count of what the filter finds, and the records
// themselves fetched a page at a time as the grid shows them, so a million records cost no
// more than the rows on screen.
#include <QAbstractTableModel>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "archive/Archive.h"

namespace kelvra {

class ArchiveRecordModel : public QAbstractTableModel {
public:
    explicit ArchiveRecordModel(QObject* parent = nullptr);

    // Shows what `filter` finds in `archive`; false with `error`, the grid then empty.
    bool Show(archive::Archive* archive, const archive::RecordFilter& filter, std::string& error);
    const archive::RecordFilter& Filter() const { return m_filter; }
    int64_t Count() const { return m_count; }
    // The record of a row, fetched with its page; nullptr for a row there is none of or a page
    // the archive could not give.
    const archive::StoredRecord* RecordAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    static constexpr int kPageSize = 200;

private:
    // A page's records, sought by key from the nearest place known.
    bool FetchPage(int64_t page, std::vector<archive::StoredRecord>& records, std::string& error) const;

    archive::Archive* m_archive = nullptr;
    archive::RecordFilter m_filter;
    int64_t m_count = 0;
    QStringList m_headers;
    // The pages held, the most recently used first in m_used.
    mutable std::map<int64_t, std::vector<archive::StoredRecord>> m_pages;
    mutable std::list<int64_t> m_used;
};

}  // namespace kelvra
