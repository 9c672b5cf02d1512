#pragma once
// A value over the meter's date and time: the archive's trend of one parameter, its points in
// time order joined by a line, the unit as the y axis' title, optional limits with the points
// outside them marked, and "Als Bild speichern" (PNG or PDF) in its context menu.
#include <QDateTime>
#include <optional>
#include <vector>

#include "ui/Chart.h"

class QAction;

namespace kelvra {

class Reporter;

struct TrendPoint {
    QDateTime when;
    double value = 0;
    QString tip;  // what hovering over the point shows (record, date, sample, value)
};

class TrendChart : public Chart {
    Q_OBJECT
public:
    // Failures to save the image are shown through `reporter`.
    explicit TrendChart(Reporter& reporter, QWidget* parent = nullptr);

    // The points, put in time order (points of one time keep their order); the view goes home.
    // A point without a valid time or a finite value is left out.
    void SetPoints(std::vector<TrendPoint> points);
    void SetUnit(const QString& unit) { SetTitles(QString(), unit); }
    QString Unit() const { return YTitle(); }
    // The points as drawn, in time order; OutsideLimits() counts in this order.
    const std::vector<TrendPoint>& Points() const { return m_points; }
    size_t Count() const { return m_points.size(); }
    std::optional<TrendPoint> First() const;
    std::optional<TrendPoint> Last() const;

    // The name the save dialog proposes, without extension ("Trend" unless set).
    void SetImageName(const QString& name) { m_imageName = name; }
    // Asks for a file (PNG or PDF by the filter chosen) and saves the chart into it: a PNG at
    // the chart's size on the screen, a PDF as an A4 page across.
    void SaveImageAs();
    QAction* SaveImageAction() const { return m_saveImage; }

private:
    Reporter& m_reporter;
    std::vector<TrendPoint> m_points;
    QString m_imageName = "Trend";
    QAction* m_saveImage;
};

}  // namespace kelvra
