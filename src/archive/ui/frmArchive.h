#pragma once
// The archive window: the records the filters find in a grid that fetches them a page at a
// time, their count, the meters whose pH calibration is due, and from there the trend of one
// parameter, the calibration history, the audit trail, the origin of a record, the printout
// and the export of what is shown.
#include <QDialog>
#include <string>

#include "archive/Archive.h"
#include "archive/ui/ArchiveServices.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace kelvra {

class ArchiveRecordModel;

class frmArchive : public QDialog {
    Q_OBJECT
public:
    frmArchive(const ArchiveServices& services, QWidget* owner);

    // Opens the archive and shows every record; false (after one message) when the archive
    // is switched off or cannot be reached: the window is then not shown.
    bool Open();

    // The filters as typed; false with the reason when a date cannot be read or "bis" lies
    // before "von".
    bool FilterOf(archive::RecordFilter& filter, std::string& reason) const;
    // Runs the filters (the "Suchen" button).
    void Search();
    const ArchiveRecordModel& Records() const { return *m_model; }

    // The buttons' handlers.
    void ShowOrigin();
    void ShowTrend();
    void ShowCalibrations();
    void ShowAuditTrail();
    void PrintShown();
    void ExportShown();

private:
    QWidget* BuildFilters();
    QWidget* BuildButtons();
    void Connect();
    void CheckDates();
    void ShowDue();
    // Every record `filter` finds, behind the wait window when it takes long; false after a
    // message, or without one when the user stopped the read.
    bool AllFound(const archive::RecordFilter& filter, std::vector<archive::StoredRecord>& records);

    ArchiveServices m_services;
    archive::Archive* m_archive = nullptr;
    ArchiveRecordModel* m_model;

    QComboBox* cboMeter;
    QLineEdit* txtProgram;
    QLineEdit* txtCitation;
    QLineEdit* txtSample;
    QLineEdit* txtFrom;
    QLineEdit* txtTo;
    QComboBox* cboValidity;
    QLineEdit* txtText;
    QPushButton* cmdSearch;
    QLabel* lblDateProblem;
    QLabel* lblDue;
    QTableView* grdRecords;
    QLabel* lblCount;
    QPushButton* cmdOrigin;
    QPushButton* cmdTrend;
    QPushButton* cmdCalibrations;
    QPushButton* cmdAudit;
    QPushButton* cmdPrint;
    QPushButton* cmdExport;
    QPushButton* cmdClose;
};

}  // namespace kelvra
