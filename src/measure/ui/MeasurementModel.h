#pragma once
// The grid's content: the captions of the meter's column set and the records of a measurement
// text, split only when a cell is shown. The model refers to the text its owner holds (the
// document's data set) and keeps per record only where its line starts and ends, so a full
// meter's data set costs little more than its text, once.
#include <QAbstractTableModel>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvra {

class MeasurementModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit MeasurementModel(QObject* parent = nullptr);

    // Like a grid of `columns` columns and `rows` data rows, every text empty.
    void SetShape(int columns, int rows);
    // Empties every text, captions too; the numbers of rows and columns stay.
    void ClearTexts();
    void SetCaptions(const QStringList& captions);
    // Fills the rows with the records of `text` (one empty row when it has none), `columns`
    // fields each. `events` runs at least every 50 ms meanwhile. False when the text is shorter
    // than 2 characters or there are more than 14 columns. The text must stay as it is until
    // the model is cleared or filled anew.
    bool Fill(const std::string& text, int columns, const std::function<void()>& events = {});

    QString Text(int row, int column) const;
    // The longest text of a column (in characters), found while the records were read: what
    // the column must be wide enough for.
    QString WidestText(int column) const;
    int RecordCount() const { return static_cast<int>(m_lines.size()); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::string_view m_text;
    std::vector<std::pair<uint32_t, uint32_t>> m_lines;  // offset and length of each record line
    std::vector<std::string_view> m_widest;              // per column
    int m_columns = 0;
    int m_rows = 0;
    QStringList m_captions;
};

}  // namespace kelvra
