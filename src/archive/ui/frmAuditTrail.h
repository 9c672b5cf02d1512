#pragma once
// The audit trail, read-only: who did what, when, on which PC, filtered by user, action and
// date, and exportable as CSV.
#include <QDialog>
#include <vector>

#include "archive/Archive.h"
#include "archive/ui/ArchiveServices.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace kelvra {

class frmAuditTrail : public QDialog {
    Q_OBJECT
public:
    frmAuditTrail(const ArchiveServices& services, archive::Archive& archive, QWidget* owner);

    // Shows every entry; false after a message when the archive cannot give them.
    bool Open();
    void Search();
    void ExportShown();
    const std::vector<archive::AuditEntry>& Shown() const { return m_entries; }

private:
    void Connect();

    ArchiveServices m_services;
    archive::Archive& m_archive;
    std::vector<archive::AuditEntry> m_entries;

    QLineEdit* txtUser;
    QComboBox* cboAction;
    QLineEdit* txtFrom;
    QLineEdit* txtTo;
    QPushButton* cmdSearch;
    QLabel* lblProblem;
    QTableWidget* grdEntries;
    QLabel* lblCount;
    QPushButton* cmdExport;
    QPushButton* cmdClose;
};

}  // namespace kelvra
