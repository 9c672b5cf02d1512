#pragma once
// The trend of one parameter: its values over the meter's date and time, with the lower and
// upper limits the user keeps per parameter, the points outside them marked, and the chart
// saved as a picture. Values such as "<0.02" and values of another unit are left out of the
// line, and the line under the chart says how many.
#include <QDialog>
#include <optional>
#include <string>
#include <vector>

#include "archive/Archive.h"
#include "archive/ui/ArchiveServices.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace kelvra {

class TrendChart;

class frmTrend : public QDialog {
    Q_OBJECT
public:
    frmTrend(const ArchiveServices& services, QWidget* owner);

    // Shows the first values of `records` (of `parameter`, a program or citation) in the unit
    // most of them have, with the limits kept for the parameter.
    void Show(const std::string& parameter, const std::vector<archive::StoredRecord>& records);
    // Takes the limits typed: kept for the parameter and drawn; a text that is no number is
    // refused where it is typed.
    void ApplyLimits();
    const TrendChart& Chart() const { return *chtTrend; }

private:
    // The limit typed in `field`: none when empty, false when it is no number.
    bool LimitOf(QLineEdit* field, std::optional<double>& limit) const;
    void ShowOutside();

    ArchiveServices m_services;
    std::string m_parameter;

    TrendChart* chtTrend;
    QLineEdit* txtLower;
    QLineEdit* txtUpper;
    QLabel* lblOutside;
    QPushButton* cmdSaveImage;
    QPushButton* cmdClose;
};

}  // namespace kelvra
