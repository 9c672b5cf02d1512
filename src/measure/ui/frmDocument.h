#pragma once
// The measurement document: the header of a data set above a grid of its records, with the
// document's own copy of the menus, which the main window shows while the document is active.
#include <QList>
#include <QWidget>
#include <string>

#include "core/Convert.h"

class QAction;
class QGroupBox;
class QLabel;
class QMenu;
class QTableView;

namespace kelvra {

class frmMain;
class MeasurementModel;
struct Services;

class frmDocument : public QWidget {
    Q_OBJECT
public:
    frmDocument(frmMain& main, Services& services);
    ~frmDocument() override;

    // The operations the main window calls on the active document.
    bool FillFromFile(const std::string& path);
    void MenuFileSave();
    void MenuFilePrint();
    void MenuImport();
    void MenuExport();
    void SetMousePointer(int16_t intMousePointerVal);

    void MenuFileSaveAs();

    // The data set and the document's state.
    const std::string& Meter() const { return m_strMeter; }
    const std::string& SerialNumber() const { return m_strSerNo; }
    const std::string& User() const { return m_strUser; }
    const DateTime& PCDate() const { return m_curDate; }
    const std::string& MVals() const { return m_strMVals; }
    const std::string& FilePath() const { return m_filePath; }
    bool Changed() const { return m_changed; }
    MeasurementModel* Model() const { return m_model; }

    // The document's menu bar, in order, for the main window to show.
    const QList<QMenu*>& Menus() const { return m_menus; }

    QMenu* mnuFile;
    QAction* mnuFileNew;
    QAction* mnuFileOpen;
    QAction* mnuFileClose;
    QAction* mnuFileSave;
    QAction* mnuFileSaveAs;
    QAction* mnuFilePageSetup;
    QAction* mnuFilePrintPreview;
    QAction* mnuFilePrint;
    QAction* mnuFileExit;
    QMenu* mnuDevice;
    QAction* mnuDeviceSearch;
    QAction* mnuChangeUser;
    QMenu* mnuDataExchange;
    QAction* mnuImport;
    QAction* mnuExport;
    QMenu* mnuCalProtocols;
    QAction* mnuCalProtPH;
    QAction* mnuCalProtTurb;
    QMenu* mnuPrograms;
    QAction* mnuProgsUserDef;
    QMenu* mnuView;
    QAction* mnuViewToolbar;
    QMenu* mnuWindow;
    QAction* mnuWindowCascade;
    QAction* mnuWindowTileHorizontal;
    QAction* mnuWindowTileVertical;
    QMenu* mnuHelp;
    QAction* mnuHelpApp;
    QAction* mnuHelpAbout;

    QWidget* picHead;
    QLabel* imgLogo;
    QGroupBox* fraHeader;
    QLabel* lblMeterValue;
    QLabel* lblSerNoValue;
    QLabel* lblPCDateValue;
    QLabel* lblPCTimeValue;
    QLabel* lblUserValue;
    QTableView* hfgMVals;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildMenus();
    void LayoutHeader();
    void NotYetAvailable(const char* what);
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

    frmMain& m_main;
    Services& m_services;
    QList<QMenu*> m_menus;
    QList<QLabel*> m_headerCaptions;
    MeasurementModel* m_model;

    std::string m_strMeter;
    std::string m_strSerNo;
    std::string m_strUser;
    DateTime m_curDate;
    std::string m_strMVals;
    std::string m_filePath;
    bool m_changed = false;
};

}  // namespace kelvra
