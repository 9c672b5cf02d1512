#pragma once
// The measurement document: the header of a data set above a grid of its records, with the
// document's own copy of the menus, which the main window shows while the document is active.
#include <QList>
#include <QWidget>
#include <string>

class QAction;
class QGroupBox;
class QLabel;
class QMenu;
class QTableView;

namespace kelvra {

class frmMain;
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

    frmMain& m_main;
    Services& m_services;
    QList<QMenu*> m_menus;
    QList<QLabel*> m_headerCaptions;
};

}  // namespace kelvra
