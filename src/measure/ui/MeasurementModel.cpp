/*
 * Serves a measurement text to a table view without copying it into cells. Fill records the offset
 * and length of each record line and the longest field of each column. Text then splits one line
 * each time a cell is asked for. m_text and m_widest are views into the caller's string, so the
 * caller must call ClearTexts, or Fill again, before that string changes or is freed. SetShape and
 * ClearTexts give a grid of fixed size whose cells are all empty, because Text returns nothing for
 * rows without a line.
 */
#include "measure/ui/MeasurementModel.h"

#include <QElapsedTimer>

#include "core/CodePage.h"
#include "measure/CImportMVal.h"

namespace kelvra {

MeasurementModel::MeasurementModel(QObject* parent) : QAbstractTableModel(parent) {}

// The m_rows rows have no lines behind them, so every cell shows empty until Fill runs.
void MeasurementModel::SetShape(int columns, int rows)
{
    beginResetModel();
    m_columns = columns;
    m_rows = rows;
    m_lines.clear();
    m_widest.clear();
    m_text = {};
    m_captions.clear();
    endResetModel();
}

// Drops every view into the owner's text while leaving m_rows and m_columns as they are, so the
// grid keeps its size.
void MeasurementModel::ClearTexts()
{
    beginResetModel();
    m_lines.clear();
    m_widest.clear();
    m_text = {};
    m_captions.clear();
    endResetModel();
}

void MeasurementModel::SetCaptions(const QStringList& captions)
{
    m_captions = captions;
    // With no columns there is no section range to announce.
    if (m_columns > 0) emit headerDataChanged(Qt::Horizontal, 0, m_columns - 1);
}

bool MeasurementModel::Fill(const std::string& text, int columns, const std::function<void()>& events)
{
    // Rejects the text before doing any work. In that case the model keeps what it showed before.
    if (columns > 14 || text.size() < 2) return false;
    // The line index is built aside and swapped in at the end: whatever the events do
    // meanwhile, the grid shows either the old content or the new one.
    std::vector<std::pair<uint32_t, uint32_t>> lines;
    // A negative column count is treated as zero, which leaves no fields to measure.
    std::vector<std::string_view> widest(static_cast<size_t>(std::max(columns, 0)));
    std::vector<size_t> widestLength(widest.size(), 0);
    std::vector<std::string_view> fields;
    QElapsedTimer sinceEvents;
    sinceEvents.start();
    RecordReader reader(text);
    std::string_view line;
    while (reader.NextLine(line)) {
        lines.emplace_back(static_cast<uint32_t>(line.data() - text.data()), static_cast<uint32_t>(line.size()));
        SplitRecord(line, widest.size(), fields);
        for (size_t c = 0; c < fields.size(); ++c) {
            const size_t length = Utf8Length(fields[c]);
            // Only a strictly longer field replaces the widest one, so the first of equally long
            // fields stays.
            if (length > widestLength[c]) {
                widestLength[c] = length;
                widest[c] = fields[c];
            }
        }
        // The callback runs only after at least 50 ms have passed since its last run, not for
        // every record.
        if (events && sinceEvents.elapsed() >= 50) {
            events();
            sinceEvents.restart();
        }
    }
    // Frees the spare capacity left by growth, since the index lives as long as the content.
    lines.shrink_to_fit();
    beginResetModel();
    m_columns = columns;
    // Keeps a view of the caller's string, not a copy of it.
    m_text = text;
    m_lines = std::move(lines);
    m_widest = std::move(widest);
    // A text without records still shows one empty row.
    m_rows = std::max<int>(1, static_cast<int>(m_lines.size()));
    endResetModel();
    return true;
}

QString MeasurementModel::Text(int row, int column) const
{
    if (row < 0 || column < 0 || column >= m_columns || static_cast<size_t>(row) >= m_lines.size()) return {};
    const auto [offset, length] = m_lines[static_cast<size_t>(row)];
    // Reused across calls so that painting a cell does not allocate a new vector each time.
    thread_local std::vector<std::string_view> fields;
    SplitRecord(std::string_view(m_text).substr(offset, length), static_cast<size_t>(m_columns), fields);
    const std::string_view field = fields[static_cast<size_t>(column)];
    return QString::fromUtf8(field.data(), static_cast<qsizetype>(field.size()));
}

QString MeasurementModel::WidestText(int column) const
{
    if (column < 0 || static_cast<size_t>(column) >= m_widest.size()) return {};
    const std::string_view field = m_widest[static_cast<size_t>(column)];
    return QString::fromUtf8(field.data(), static_cast<qsizetype>(field.size()));
}

int MeasurementModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_rows; }

int MeasurementModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_columns; }

QVariant MeasurementModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid()) return {};
    return Text(index.row(), index.column());
}

QVariant MeasurementModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole) return {};
    // Rows are numbered from 1 in the vertical header.
    if (orientation == Qt::Vertical) return section + 1;
    return section < m_captions.size() ? m_captions[section] : QString();
}

}  // namespace kelvra
