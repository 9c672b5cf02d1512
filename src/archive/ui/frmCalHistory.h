#pragma once
// A meter's calibrations over time: the archived pH protocols (slope in mV/pH and per cent,
// asymmetry, points) and turbidity protocols (standards, LOT) as a table, with the pH slope as
// a chart, and whether the next pH calibration is due.
#include <QDialog>
#include <vector>

#include "archive/Archive.h"
#include "archive/ui/ArchiveServices.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace kelvra {

class TrendChart;

class frmCalHistory : public QDialog {
    Q_OBJECT
public:
    frmCalHistory(const ArchiveServices& services, archive::Archive& archive, QWidget* owner);

    // Lists the meters with protocols and shows those of `serial` (the first meter when it has
    // none); false after a message when the archive cannot give them.
    bool Open(const std::string& serial);
    void ShowMeter();
    const std::vector<archive::StoredProtocol>& Shown() const { return m_shown; }
    const TrendChart& SlopeChart() const { return *chtSlope; }

private:
    ArchiveServices m_services;
    archive::Archive& m_archive;
    std::vector<archive::StoredProtocol> m_all, m_shown;

    QComboBox* cboMeter;
    QLabel* lblDue;
    QTableWidget* grdProtocols;
    TrendChart* chtSlope;
    QPushButton* cmdClose;
};

}  // namespace kelvra
