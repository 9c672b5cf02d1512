/*
 * Shows one meter's calibration protocols as a table and its numeric pH slopes as a chart, with a
 * line saying whether its next calibration is due. Open reads every archived protocol into m_all
 * once and fills the meter list with one entry per serial; ShowMeter then filters m_all in memory
 * for the selected serial into m_shown and rebuilds table, chart and due line. Changing the meter
 * in the list calls ShowMeter again.
 */
#include "archive/ui/frmCalHistory.h"

#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include "archive/ui/ArchiveWindows.h"
#include "calprot/CalProtocolRecord.h"
#include "core/Convert.h"
#include "core/Platform.h"
#include "core/Reporter.h"
#include "core/StringTable.h"
#include "ui/Dialogs.h"
#include "ui/LoadCaptions.h"
#include "ui/TrendChart.h"

namespace kelvra {

namespace {

// Grid columns in display order; Columns is their count, 13, and sizes both the grid and each
// row's cells array, so a new column needs an entry here, a cell in ShowMeter and a caption in
// kHistoryColumns.
enum Column { Calibrated, Kind, Mode, Points, SlopeMv, SlopePc, Asymmetry, Quality, Interval, Standards, Lot, ReadBy, ReadAt, Columns };

// "2024-03-15T14:05:09" as the meter's date and time.
QDateTime WhenOf(const std::string& iso) { return QDateTime::fromString(Q(iso), Qt::ISODate); }

}  // namespace

frmCalHistory::frmCalHistory(const ArchiveServices& services, archive::Archive& archive, QWidget* owner)
    : QDialog(owner), m_services(services), m_archive(archive)
{
    setObjectName("frmCalHistory");
    SetTag(this, txt::kHistoryTitle);
    cboMeter = NewControl<QComboBox>(this, "cboMeter", 0);
    QLabel* meterCaption = NewCaption(this, "lblMeter", txt::kArchiveMeter, cboMeter);
    lblDue = NewNoticeLabel(this, "lblDue");
    grdProtocols = new QTableWidget(0, Columns, this);
    grdProtocols->setObjectName("grdProtocols");
    grdProtocols->setHorizontalHeaderLabels(ResQString(txt::kHistoryColumns).split(';'));
    grdProtocols->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdProtocols->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdProtocols->verticalHeader()->hide();
    chtSlope = new TrendChart(m_services.reporter, this);
    chtSlope->setObjectName("chtSlope");
    chtSlope->SetUnit("mV/pH");
    chtSlope->SetImageName(ResQString(txt::kHistoryTitle));
    cmdClose = NewControl<QPushButton>(this, "cmdClose", txt::kArchiveClose);
    cmdClose->setAutoDefault(false);

    auto* top = new QHBoxLayout;
    top->addWidget(meterCaption);
    top->addWidget(cboMeter);
    top->addWidget(lblDue, 1);
    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(grdProtocols);
    split->addWidget(chtSlope);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(cmdClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(split, 1);
    layout->addLayout(bottom);
    LoadCaptions(this);
    SetWindowIcon(this, m_services.settings);
    SetHelpContext(this, help::kCalHistoryWindow);
    FitToScreen(this, 1000, 680);
    connect(cboMeter, &QComboBox::currentIndexChanged, this, &frmCalHistory::ShowMeter);
    connect(cmdClose, &QPushButton::clicked, this, &frmCalHistory::reject);
}

bool frmCalHistory::Open(const std::string& serial)
{
    std::string error;
    if (!m_archive.Protocols(m_all, error)) {
        m_services.reporter.Error(error);
        return false;
    }
    QStringList seen;
    // Keeps currentIndexChanged from running ShowMeter for every item added and for the selection
    // below; ShowMeter is called once by hand afterwards.
    const QSignalBlocker quiet(cboMeter);
    for (const archive::StoredProtocol& p : m_all) {
        // One item per serial; the label uses the meter name of that serial's first protocol in
        // m_all.
        if (seen.contains(Q(p.serial))) continue;
        seen << Q(p.serial);
        cboMeter->addItem(Q(archive::SerialNumberShown(p.serial) + " (" + p.meterName + ")"), Q(p.serial));
    }
    const int at = cboMeter->findData(Q(serial));
    // A serial with no protocols falls back to the first meter; with no protocols at all the list
    // stays empty and ShowMeter shows an empty table and the "none" note.
    cboMeter->setCurrentIndex(at >= 0 ? at : 0);
    ShowMeter();
    return true;
}

void frmCalHistory::ShowMeter()
{
    const std::string serial = cboMeter->currentData().toString().toStdString();
    m_shown.clear();
    for (const archive::StoredProtocol& p : m_all)
        if (p.serial == serial) m_shown.push_back(p);
    const char separator = m_services.dateTimes.DecimalSeparator();
    grdProtocols->setRowCount(static_cast<int>(m_shown.size()));
    std::vector<TrendPoint> slopes;
    for (int row = 0; row < static_cast<int>(m_shown.size()); ++row) {
        const archive::StoredProtocol& p = m_shown[static_cast<size_t>(row)];
        const bool ph = p.kind == "pH";
        CalProtocolRecord record;
        std::string reason;
        // Parsed only for the turbidity standards; a pH protocol, or one that does not parse, gets
        // an empty Standards cell, and the parse reason is not shown.
        const bool parsed = ParseProtocolFile(p.content, record, reason);
        std::string standards;
        if (!ph && parsed)
            for (const std::string& s : record.strStd)
                if (!s.empty()) standards += (standards.empty() ? "" : ", ") + s;
        double slope = 0;
        // Only a pH protocol whose slope text reads as a number gets a per-cent cell and a chart
        // point.
        const bool hasSlope = ph && TryParseNumber(p.slope, slope);
        // Turbidity rows leave the five pH-only cells empty.
        const std::string cells[Columns] = {
            p.calibratedAt, ph ? "pH" : ResText(txt::kHistoryTurbidity), p.mode, std::to_string(p.points),
            ph ? p.slope : "", hasSlope ? OneDecimal(SlopePercent(p.slope), separator) : "", ph ? p.asymmetry : "",
            ph ? p.quality : "", p.intervalDays, standards, p.lotTotal, p.readBy, p.readAt};
        for (int c = 0; c < Columns; ++c) grdProtocols->setItem(row, c, new QTableWidgetItem(Q(cells[c])));
        if (hasSlope)
            slopes.push_back({WhenOf(p.calibratedAt), slope,
                              Q(p.calibratedAt + ": " + p.slope + " mV/pH (" + OneDecimal(SlopePercent(p.slope), separator) + " %)")});
    }
    grdProtocols->resizeColumnsToContents();
    chtSlope->SetNote(m_shown.empty() ? ResQString(txt::kHistoryNone) : QString());
    chtSlope->SetPoints(std::move(slopes));
    std::vector<archive::DueCalibration> due;
    std::string error;
    // The error is not shown here; only the first entry's overdue days are turned into the due
    // text, and no entry leaves the line empty.
    m_archive.DueCalibrations(TodayIso(m_services.clock), due, error, serial);
    lblDue->setText(due.empty() ? QString() : Q(DueText(due.front().overdueDays)));
}

}  // namespace kelvra
