#pragma once
// The calibration line's chart: the pairs as crosses and the line over them, on the window
// kit's chart with its axes through zero, drawn to the size of the widget.
#include <vector>

#include "ui/Chart.h"

namespace kelvra {

class CalChart : public Chart {
    Q_OBJECT
public:
    explicit CalChart(QWidget* parent = nullptr);
    // False, with nothing drawn, when the ranges cannot be scaled (xMax 0, top equal to bottom,
    // a value that is not finite).
    bool SetData(const std::vector<double>& x, const std::vector<double>& y, double a0, double a1);
    void Clear();
    // The axes' titles: the concentration's and the absorbance's column titles of the pairs.
    void SetAxisTitles(const QString& x, const QString& y) { SetTitles(x, y); }
    bool Drawn() const { return m_drawn; }
    // What the axis labels show ("0.000" format).
    QString XMaxText() const;
    QString YMinText() const;
    QString YMaxText() const;

private:
    double m_xMax = 0, m_top = 0, m_bottom = 0;
    bool m_drawn = false;
};

}  // namespace kelvra
