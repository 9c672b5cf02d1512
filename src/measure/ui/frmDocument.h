#pragma once
// The measurement document: the header of a data set above a grid of its records, with the
// document's own copy of the menus, which the main window shows while the document is active.
// Tests find the widgets and menu items by their object names.
#include <QList>
#include <QWidget>
#include <string>

#include "ui/Menus.h"
#include "core/Convert.h"
#include "measure/MeasurementDataSet.h"
#include "measure/ui/DocumentServices.h"

class QAction;
class QGroupBox;
class QLabel;
class QMenu;
class QTableView;


namespace kelvra {

class MainFrame;
class MeasurementModel;
struct MenuAvailability;

class frmDocument : public QWidget {
    Q_OBJECT
public:
    frmDocument(MainFrame& frame, const DocumentServices& services);
    ~frmDocument() override;

    // The operations the main window calls on the active document.
    bool FillFromFile(const std::string& path);
    void MenuFileSave();
    void MenuFilePrint();
    void MenuImport();
    void MenuExport();
    void SetMousePointer(int16_t intMousePointerVal);

    void MenuFileSaveAs();
    // "Datei › In Archiv übernehmen": data and protocol files chosen by the user into the archive.
    void MenuFileArchive();

    // The data set and the document's state.
    const MeasurementDataSet& Data() const { return m_data; }
    const std::string& Meter() const { return m_data.strMeter; }
    const std::string& SerialNumber() const { return m_data.strSerNo; }
    const std::string& User() const { return m_data.strUser; }
    const DateTime& PCDate() const { return m_data.curDate; }
    const std::string& MVals() const { return m_data.strMVals; }
    const std::string& FilePath() const { return m_filePath; }
    bool Changed() const { return m_changed; }
    MeasurementModel* Model() const { return m_model; }

    // The document's menu bar, in order, for the main window to show.
    const QList<QMenu*>& Menus() const { return m_menus; }
    // The items the main window connects to its own handlers: the shared menus, and New, Open,
    // Close and Exit of the document's file menu.
    const SharedMenus& SharedMenuItems() const { return m_shared; }
    struct FrameItems {
        QAction* fileNew;
        QAction* fileOpen;
        QAction* fileClose;
        QAction* fileExit;
    };
    FrameItems FrameMenuItems() const { return {mnuFileNew, mnuFileOpen, mnuFileClose, mnuFileExit}; }
    // The availability of the document's menus.
    void ApplyMenus(const MenuAvailability& m);

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The window's sections, built in this order by the constructor.
    void BuildMenus();
    QMenu* BuildFileMenu();
    QMenu* BuildDataExchangeMenu();
    void BuildHeaderBand();
    void BuildHeader();
    void BuildGrid();
    // The logo, the icon, the title and the data set's meter and user: the window's load step.
    void LoadLook();
    void LayoutHeader();
    // Takes a new data set: the grid lets go of the old text first.
    void SetData(MeasurementDataSet data);
    // Fills or clears the header and the grid; false when a step failed.
    bool RefreshView(bool fill);
    void ClearHeader();
    bool ShowHeader();
    bool FillGrid();
    // Writes the data set; `useKnownPath` skips the dialog when the file at `path` can be
    // replaced. Returns the path written, "" when nothing was written.
    std::string SaveDocument(bool useKnownPath, const std::string& path);
    void Saved(const std::string& path);
    bool HasRecordsToOffer();
    // What the archive made of something, in a box; nothing when there is nothing to tell.
    void Tell(const ArchiveNotice& notice);
    // An entry of the audit trail about the shown data set.
    void Record(AuditAction action, const std::string& object);

    MainFrame& m_frame;
    DocumentServices m_services;
    QList<QMenu*> m_menus;
    SharedMenus m_shared{};
    QMenu* mnuFile;
    QAction* mnuFileNew;
    QAction* mnuFileOpen;
    QAction* mnuFileClose;
    QAction* mnuFileSave;
    QAction* mnuFileSaveAs;
    QAction* mnuFileArchive;
    QAction* mnuFilePageSetup;
    QAction* mnuFilePrintPreview;
    QAction* mnuFilePrint;
    QAction* mnuFileExit;
    QMenu* mnuDataExchange;
    QAction* mnuImport;
    QAction* mnuExport;

    QWidget* picHead;
    QLabel* imgLogo;
    QGroupBox* fraHeader;
    QLabel* lblMeterValue;
    QLabel* lblSerNoValue;
    QLabel* lblPCDateValue;
    QLabel* lblPCTimeValue;
    QLabel* lblUserValue;
    QTableView* hfgMVals;
    QList<QLabel*> m_headerCaptions;
    MeasurementModel* m_model;

    MeasurementDataSet m_data;
    std::string m_filePath;
    bool m_changed = false;
};

}  // namespace kelvra
