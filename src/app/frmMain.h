#pragma once
// The frame window: menus, toolbar, status bar, the one document window, and the program's
// shared objects, which it creates when it loads and releases when it unloads. Tests find the
// widgets and menu items by their object names.
#include <QList>
#include <QMainWindow>
#include <functional>
#include <memory>
#include <string>

#include "ui/MainFrame.h"
#include "ui/Menus.h"
#include "ui/MeterOperation.h"

class QAction;
class QLabel;
class QMdiArea;
class QMenu;
class QTimer;
class QToolBar;

namespace kelvra {

class frmDocument;
class frmWait;
class HelpWindow;
struct Environment;
struct MenuAvailability;
struct Services;

class frmMain : public QMainWindow, public MainFrame {
    Q_OBJECT
public:
    explicit frmMain(Environment& env);
    ~frmMain() override;

    Services& GetServices() { return *m_services; }

    int16_t NumDocs() const;
    QList<frmDocument*> Documents() const;
    frmDocument* ActiveDocument() const;
    // The child windows' view of the main window.
    QWidget* FrameWindow() override { return this; }
    void SetStatusBarCOM(const std::string& strCOMPort, const std::string& strBaudrate) override;
    void SetStatusBarDevice(const std::string& strDeviceName, const std::string& strSerNum) override;
    void ShowCalibrationDue(const std::string& serial);
    void SetStatusBarUserName(const std::string& strUserName) override;
    void SetMousePointer(int16_t intMousePointerVal) override;
    bool ToolbarIsChecked() const override;
    void RefreshMenus(bool fDocRemains) override;
    std::optional<MeterResult> RunMeterOperation(const std::string& waitText, const MeterOperation& operation,
                                                 const MeterVerdict& verdict = {}, QWidget* caller = nullptr) override;
    bool MeterOperationRunning() const override { return m_operations.Running(); }
    void SetBusy(bool busy) override;

    // The availability of the main window's menus and buttons and those of its documents.
    void ApplyMenus(const MenuAvailability& m);

    // The device search with the wait window, its message and the status bar; the result of
    // CDevice::Recognise.
    int16_t SearchAndReport(bool fOnlyNebo650);
    // Closes one document, asking its question; false when it stays open.
    bool CloseDocument(frmDocument* document);
    // Creates the document window, read from `path` unless it is ""; none (nullptr) when the
    // open document stays because the user kept it.
    frmDocument* NewDocument(const std::string& path);
    // The help window, if it has been opened.
    HelpWindow* Help() const { return m_help; }
    void ShowHelp(int context);

    // A toolbar button by its key ("New", "Open", ..., "UsrProgs").
    QAction* ToolbarButton(const QString& key) const;

public slots:
    void MenuFileNew();
    void MenuFileOpen();
    void MenuFileExit();
    void MenuDeviceSearch();
    void MenuChangeUser();
    void MenuProgsUserDef();
    void MenuArchive();
    void MenuCalProtPH();
    void MenuCalProtTurb();
    void MenuViewToolbar();
    void MenuWindowCascade();
    void MenuWindowTileHorizontal();
    void MenuWindowTileVertical();
    void MenuHelpApp();
    void MenuHelpAbout();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildMenus();
    void BuildToolBar();
    void BuildStatusBar();
    void RestorePlacement();
    void StorePlacement();
    void ShowMenusOf(frmDocument* document);
    void ToolbarClicked(const QString& key);
    // Closes every document, each with its question; false as soon as one stays open.
    bool CloseAllDocuments();
    void TakeDocumentIn(frmDocument* doc);
    // Runs `action` now, or once the running meter operation has ended: closing, new, open and
    // exit never pull a window from under a conversation.
    bool Deferred(std::function<void()> action);
    // The wait window while a change to the archive waits for another program's write lock:
    // the only window that takes input then, its Abbrechen gives the wait up.
    void ShowArchiveWait(bool waiting);

    std::unique_ptr<Services> m_services;
    QMdiArea* mdiArea;
    QToolBar* tbToolBar;
    QList<QLabel*> sbPanels;  // panels 1 to 7
    QLabel* sbDue;            // a due pH calibration of the meter shown
    QMenu* mnuFile;
    QAction* mnuFileNew;
    QAction* mnuFileOpen;
    QAction* mnuFileExit;
    QMenu* mnuDataExchange;
    SharedMenus m_shared{};
    MeterOperationRunner m_operations;
    int m_busy = 0;
    QList<std::function<void()>> m_deferred;
    QList<QMenu*> m_menus;
    QList<QAction*> m_buttons;
    QTimer* m_clock;
    HelpWindow* m_help = nullptr;
    QString m_helpFolder;
    bool m_unloaded = false;
    std::unique_ptr<frmWait> m_archiveWait;
};

}  // namespace kelvra
