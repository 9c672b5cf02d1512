/*
 * The main window: it owns the Services, hosts the documents in an MDI area, and routes the menus,
 * toolbar buttons and F1 to them. Handlers that start new work first ask Deferred. While busy work
 * (counted by SetBusy) or a meter operation runs, they are queued, and they run from the event
 * loop once the count is back to zero. The menu bar shows the active document's menus or the
 * window's own, and UpdateMenus enables the items by what the meter supports and how many
 * documents are open. Closing saves the placement, closes the help and every port, and marks the
 * window unloaded, so a second close goes straight through.
 */
#include "app/frmMain.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QShortcut>
#include <QStatusBar>
#include <QPointer>
#include <QTimer>
#include <QToolBar>
#include <exception>
#include <utility>

#include "settings/MenuState.h"
#include "core/StringTable.h"
#include "ui/Dialogs.h"
#include "ui/FileDialogs.h"
#include "ui/HelpWindow.h"
#include "ui/LoadCaptions.h"
#include "ui/Menus.h"
#include "app/WindowServices.h"
#include "services/Services.h"
#include "app/basMain.h"
#include "calprot/ui/frmCalProtocolPH.h"
#include "calprot/ui/frmCalProtocolTurb.h"
#include "core/FileIO.h"
#include "link/Recognition.h"
#include "measure/ui/frmDocument.h"
#include "archive/ui/ArchiveWindows.h"
#include "archive/ui/frmArchive.h"
#include "programs/ui/frmProgConsole.h"
#include "platform/QtLocale.h"

namespace kelvra {

namespace {

// The shared items of the main window's menus and of the document's copy act on the main window.
void ConnectSharedMenus(const SharedMenus& m, frmMain& main)
{
    QObject::connect(m.mnuDeviceSearch, &QAction::triggered, &main, &frmMain::MenuDeviceSearch);
    QObject::connect(m.mnuChangeUser, &QAction::triggered, &main, &frmMain::MenuChangeUser);
    QObject::connect(m.mnuCalProtPH, &QAction::triggered, &main, &frmMain::MenuCalProtPH);
    QObject::connect(m.mnuCalProtTurb, &QAction::triggered, &main, &frmMain::MenuCalProtTurb);
    QObject::connect(m.mnuProgsUserDef, &QAction::triggered, &main, &frmMain::MenuProgsUserDef);
    QObject::connect(m.mnuArchiveOpen, &QAction::triggered, &main, &frmMain::MenuArchive);
    QObject::connect(m.mnuWindowCascade, &QAction::triggered, &main, &frmMain::MenuWindowCascade);
    QObject::connect(m.mnuWindowTileHorizontal, &QAction::triggered, &main, &frmMain::MenuWindowTileHorizontal);
    QObject::connect(m.mnuWindowTileVertical, &QAction::triggered, &main, &frmMain::MenuWindowTileVertical);
    QObject::connect(m.mnuHelpApp, &QAction::triggered, &main, &frmMain::MenuHelpApp);
    QObject::connect(m.mnuHelpAbout, &QAction::triggered, &main, &frmMain::MenuHelpAbout);
}

}  // namespace

// m_operations is built from the Services just made, so m_services must stay declared before it in
// the class.
frmMain::frmMain(Environment& env)
    : QMainWindow(nullptr), m_services(std::make_unique<Services>(env)), m_operations(m_services->settings, m_services->link, m_services->reporter, m_services->stopUpdate)
{
    setObjectName("frmMain");
    Services& s = *m_services;

    mdiArea = new QMdiArea(this);
    mdiArea->setObjectName("mdiArea");
    setCentralWidget(mdiArea);
    BuildMenus();
    BuildToolBar();
    BuildStatusBar();
    LoadCaptions(this);

    RestorePlacement();
    SetWindowIcon(this, s.settings);
    setWindowTitle(Q(s.settings.AppName()));
    // The help set's folder name is a string table text, chosen by the single-meter setting.
    const int helpId = s.settings.OnlyNebo650() ? 1244 : 1215;
    m_helpFolder = HelpSetFolder(Q(s.settings.HelpFolder()), ResQString(helpId));
    // F1 anywhere, also in the modal windows (login, change of user, about, the wait window),
    // which block the main window's own shortcuts.
    qApp->installEventFilter(this);

    // The link writes port and baud changes straight into the first two status panels.
    s.link.SetStatusCallback([this](const std::string& com, const std::string& baud) { SetStatusBarCOM(com, baud); });
    s.showArchiveWait = [this](bool waiting) { ShowArchiveWait(waiting); };
    // Switching to another sub-window swaps the menu bar to that window's document menus, or to
    // the main window's own.
    connect(mdiArea, &QMdiArea::subWindowActivated, this, [this] { ShowMenusOf(ActiveDocument()); });

    // An empty document opens at start, and the port panels show text 1062 with no baud rate.
    MenuFileNew();
    SetStatusBarCOM(ResText(1062), "");
    UpdateMenus(*this, s, true);
}

frmMain::~frmMain()
{
    // Documents refer to the shared objects: they go first.
    for (QMdiSubWindow* sub : mdiArea->subWindowList()) delete sub;
    // Ports close after the documents are gone, even when closeEvent has already closed them.
    m_services->link.COMCloseAll();
}

void frmMain::ShowArchiveWait(bool waiting)
{
    // Ending the wait destroys the wait window; starting one replaces any earlier wait window.
    if (!waiting) {
        m_archiveWait.reset();
        return;
    }
    Services& s = *m_services;
    // Aborting the wait window calls StopArchiveWait on the Services.
    m_archiveWait = std::make_unique<frmWait>(this, s.settings, [&s] { s.StopArchiveWait(); });
    // Events keep running while the archive waits; none but Abbrechen may start other work
    // on it meanwhile.
    m_archiveWait->setWindowModality(Qt::ApplicationModal);
    m_archiveWait->SetText(ResText(txt::kArchiveWaitsForWriter));
    m_archiveWait->show();
}

void frmMain::BuildMenus()
{
    mnuFile = NewMenu(this, "mnuFile", 1000);
    mnuFileNew = NewItem(mnuFile, "mnuFileNew", 1001, QKeySequence("Ctrl+N"));
    mnuFileOpen = NewItem(mnuFile, "mnuFileOpen", 1002, QKeySequence("Ctrl+O"));
    mnuFile->addSeparator()->setObjectName("mnuFileBar0");
    mnuFileExit = NewItem(mnuFile, "mnuFileExit", 1009);

    // The documents carry copies of these same shared items, wired to this window in
    // TakeDocumentIn.
    m_shared = BuildSharedMenus(this);
    mnuDataExchange = NewMenu(this, "mnuDataExchange", 1204);
    mnuDataExchange->addMenu(m_shared.mnuCalProtocols);
    // The toolbar starts visible, so its menu item starts ticked.
    m_shared.mnuViewToolbar->setChecked(true);

    m_menus = m_shared.MenuBar(mnuFile, mnuDataExchange);
    // No document exists yet, so the window's own menus fill the bar.
    ShowMenusOf(nullptr);

    connect(mnuFileNew, &QAction::triggered, this, &frmMain::MenuFileNew);
    connect(mnuFileOpen, &QAction::triggered, this, &frmMain::MenuFileOpen);
    connect(mnuFileExit, &QAction::triggered, this, &frmMain::MenuFileExit);
    ConnectSharedMenus(m_shared, *this);
    connect(m_shared.mnuViewToolbar, &QAction::triggered, this, [this] {
        // The click has ticked the item already; the handler's own inversion is that tick.
        tbToolBar->setVisible(m_shared.mnuViewToolbar->isChecked());
        // The active document's copy of the item is set to the same tick, so both menu bars agree.
        if (frmDocument* doc = ActiveDocument()) doc->SharedMenuItems().mnuViewToolbar->setChecked(ToolbarIsChecked());
    });
}

void frmMain::BuildToolBar()
{
    tbToolBar = addToolBar("tbToolBar");
    tbToolBar->setObjectName("tbToolBar");
    tbToolBar->setMovable(false);
    const QString grafics = Q(m_services->settings.GraficsFolder());
    // Each key is the icon's file name (key.png in the graphics folder), the button's object name,
    // and what ToolbarClicked dispatches on. The tooltip holds only a string id as a number; the
    // constructor runs LoadCaptions after this.
    const struct { const char* key; int tip; bool separatorBefore; } buttons[] = {
        {"New", 1020, false}, {"Open", 1021, false}, {"Save", 1022, false}, {"Print", 1023, true},
        {"Import", 1147, true}, {"Export", 1148, false}, {"UsrProgs", 1102, true}, {"Archive", txt::kArchiveToolTip, false},
    };
    for (const auto& b : buttons) {
        if (b.separatorBefore) tbToolBar->addSeparator();
        QAction* a = tbToolBar->addAction(QIcon(grafics + "/" + b.key + ".png"), QString());
        a->setObjectName(b.key);
        a->setToolTip(QString::number(b.tip));
        const QString key = b.key;
        connect(a, &QAction::triggered, this, [this, key] { ToolbarClicked(key); });
        m_buttons << a;
    }
}

void frmMain::BuildStatusBar()
{
    // Seven panels: port, baud rate, device, serial number and user on the left, then date and
    // time as permanent panels on the right. A 0 here means the panel gets no tooltip.
    const int tips[] = {1182, 1183, 1092, 1184, 1185, 0, 0};
    for (int i = 0; i < 7; ++i) {
        auto* panel = new QLabel(statusBar());
        panel->setObjectName(QString("sbPanel%1").arg(i + 1));
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        // Wide enough for what the panel shows most of the time, in the user's font and formats.
        const QString typical[] = {"COM 10 11 12", "19200 Baud", "Quantilux Turb", "QP24031510", "ABCDEFGHIJKLMNO",
                                   " " + ShortDateText(QDate(2026, 12, 28)) + " ", " " + LongTimeText(QTime(23, 58, 58)) + " "};
        panel->setMinimumWidth(panel->fontMetrics().horizontalAdvance(typical[i]) + 12);
        if (tips[i]) panel->setToolTip(QString::number(tips[i]));
        // Only the device panel (index 2) has stretch 1, so it alone takes the spare width.
        if (i < 5)
            statusBar()->addWidget(panel, i == 2 ? 1 : 0);
        else
            statusBar()->addPermanentWidget(panel);
        sbPanels << panel;
    }
    // The due warning stays hidden until ShowCalibrationDue finds a calibration that has fallen
    // due.
    sbDue = new QLabel(statusBar());
    sbDue->setObjectName("sbDue");
    sbDue->setStyleSheet("color: #b00000; font-weight: bold;");
    statusBar()->addWidget(sbDue);
    sbDue->hide();
    m_clock = new QTimer(this);
    // The tick runs once now, so the panels are filled before the first second passes; after that
    // it runs every 1000 ms.
    auto tick = [this] {
        const QDateTime now = QDateTime::currentDateTime();
        sbPanels[5]->setText(" " + ShortDateText(now.date()) + " ");
        sbPanels[6]->setText(" " + LongTimeText(now.time()) + " ");
    };
    connect(m_clock, &QTimer::timeout, this, tick);
    tick();
    m_clock->start(1000);
}

// A linear search by object name that gives nullptr for an unknown key. ApplyMenus dereferences
// the result, so the keys it uses must be ones BuildToolBar creates.
QAction* frmMain::ToolbarButton(const QString& key) const
{
    for (QAction* a : m_buttons)
        if (a->objectName() == key) return a;
    return nullptr;
}

void frmMain::RestorePlacement()
{
    // The stored placement is in twips and is converted to pixels with the horizontal logical DPI
    // for both axes.
    const WindowPlacement p = LoadMainPlacement(*m_services->userStore);
    const double dpi = logicalDpiX();
    move(TwipsToPixels(p.left, dpi), TwipsToPixels(p.top, dpi));
    QSize size(TwipsToPixels(p.width, dpi), TwipsToPixels(p.height, dpi));
    // At first start never smaller than what shows the whole menu bar and every status panel in
    // full; a size the user chose later is kept.
    if (m_services->userStore->GetSetting("Settings", "MainWidth", "").empty())
        size = size.expandedTo(QSize(std::max(menuBar()->sizeHint().width(), statusBar()->sizeHint().width()), 0));
    resize(size);
    // The maximised state is applied after the normal size, so the window returns to that size
    // when it is restored.
    if (m_services->userStore->GetSetting("Settings", "MainMaximized", "0") == "1") setWindowState(Qt::WindowMaximized);
}

void frmMain::StorePlacement()
{
    // A minimised window stores nothing, so the last normal placement is kept.
    if (isMinimized()) return;
    m_services->userStore->SaveSetting("Settings", "MainMaximized", isMaximized() ? "1" : "0");
    // A maximised window keeps the place it will return to, not the screen's size.
    const QRect r = isMaximized() ? normalGeometry() : QRect(pos(), size());
    const double dpi = logicalDpiX();
    SaveMainPlacement(*m_services->userStore,
                      {static_cast<float>(PixelsToTwips(r.x(), dpi)), static_cast<float>(PixelsToTwips(r.y(), dpi)),
                       static_cast<float>(PixelsToTwips(r.width(), dpi)),
                       static_cast<float>(PixelsToTwips(r.height(), dpi))});
}

QList<frmDocument*> frmMain::Documents() const
{
    QList<frmDocument*> docs;
    for (QMdiSubWindow* sub : mdiArea->subWindowList())
        if (auto* doc = qobject_cast<frmDocument*>(sub->widget()); doc && !sub->isHidden()) docs << doc;
    return docs;
}

int16_t frmMain::NumDocs() const { return static_cast<int16_t>(Documents().size()); }

frmDocument* frmMain::ActiveDocument() const
{
    if (QMdiSubWindow* sub = mdiArea->currentSubWindow())
        if (auto* doc = qobject_cast<frmDocument*>(sub->widget()); doc && !sub->isHidden()) return doc;
    // When the current sub-window is missing, hidden or not a document, the first listed document
    // stands in, or nullptr when there is none.
    const QList<frmDocument*> docs = Documents();
    return docs.isEmpty() ? nullptr : docs.front();
}

void frmMain::ShowMenusOf(frmDocument* document)
{
    // A document brings its own menus; without one the main window's are shown.
    QMenuBar* bar = menuBar();
    // The bar is emptied and refilled on each call, so only one set of menus shows at a time.
    bar->clear();
    for (QMenu* m : document ? document->Menus() : m_menus) bar->addAction(m->menuAction());
}

void frmMain::SetStatusBarCOM(const std::string& strCOMPort, const std::string& strBaudrate)
{
    // Panels 0 and 1 are the port and baud panels built by BuildStatusBar.
    sbPanels[0]->setText(Q(strCOMPort));
    sbPanels[1]->setText(Q(strBaudrate));
}

void frmMain::SetStatusBarDevice(const std::string& strDeviceName, const std::string& strSerNum)
{
    sbPanels[2]->setText(Q(strDeviceName));
    sbPanels[3]->setText(Q(strSerNum));
    // Each change of device refreshes the due warning; an empty serial number leaves it hidden.
    ShowCalibrationDue(strSerNum);
}

// Whether the archive's last pH calibration of the meter shown has fallen due; an archive that
// is off or cannot be reached just now says nothing here.
void frmMain::ShowCalibrationDue(const std::string& serial)
{
    sbDue->clear();
    sbDue->hide();
    // The archive is asked only when a serial number is shown.
    archive::Archive* a = serial.empty() ? nullptr : m_services->ArchiveIfReachable();
    std::vector<archive::DueCalibration> due;
    std::string error;
    // A failed query, an unreachable archive or no due entry leaves the warning hidden. Only the
    // first entry's overdue days are shown.
    if (!a || !a->DueCalibrations(TodayIso(*m_services->env.clock), due, error, serial) || due.empty()) return;
    const QString text = " " + Q(DueText(due.front().overdueDays)) + " ";
    sbDue->setText(text);
    sbDue->setToolTip(text.trimmed());
    // Said whole: the other panels give way before this one is cut.
    sbDue->setMinimumWidth(sbDue->fontMetrics().horizontalAdvance(text) + 8);
    sbDue->show();
}

void frmMain::SetStatusBarUserName(const std::string& strUserName) { sbPanels[4]->setText(Q(strUserName)); }

void frmMain::SetMousePointer(int16_t intMousePointerVal)
{
    // Only the hourglass value gives a wait cursor; any other value restores the arrow, here and
    // in every document.
    setCursor(intMousePointerVal == pointer::kHourglass ? Qt::WaitCursor : Qt::ArrowCursor);
    for (frmDocument* doc : Documents()) doc->SetMousePointer(intMousePointerVal);
}

bool frmMain::ToolbarIsChecked() const { return m_shared.mnuViewToolbar->isChecked(); }

void frmMain::RefreshMenus(bool fDocRemains) { UpdateMenus(*this, *m_services, fDocRemains); }

void frmMain::ApplyMenus(const MenuAvailability& m)
{
    // The documents get the same availability first, then the window's shared items and toolbar
    // buttons follow.
    for (frmDocument* doc : Documents()) doc->ApplyMenus(m);
    m_shared.mnuCalProtPH->setEnabled(m.calProtPH);
    m_shared.mnuCalProtTurb->setEnabled(m.calProtTurb);
    m_shared.mnuPrograms->menuAction()->setEnabled(m.programs);
    ToolbarButton("UsrProgs")->setEnabled(m.usrProgsButton);
    ToolbarButton("Import")->setEnabled(m.importButton);
    ToolbarButton("Save")->setEnabled(m.saveButton);
    ToolbarButton("Print")->setEnabled(m.printButton);
    ToolbarButton("Export")->setEnabled(m.exportButton);
}

std::optional<MeterResult> frmMain::RunMeterOperation(const std::string& waitText, const MeterOperation& operation,
                                                      const MeterVerdict& verdict, QWidget* caller)
{
    BusyScope busy(*this);
    // Run gives no result when the operation produced none; SearchAndReport reads that as -1.
    return m_operations.Run(*this, waitText, operation, verdict, caller);
}

void frmMain::SetBusy(bool busy)
{
    // m_busy counts nested busy spans; queued actions wait until it is back at 0.
    m_busy += busy ? 1 : -1;
    if (m_busy > 0 || m_deferred.isEmpty()) return;
    // What waited runs from the event loop, once the work and its handler have returned.
    QTimer::singleShot(0, this, [this] {
        if (m_busy > 0) return;  // busy again: the next end of work runs them
        // The queue is emptied before the actions run, so an action that defers itself again lands
        // in a fresh list, not in the one being walked.
        const QList<std::function<void()>> actions = std::exchange(m_deferred, {});
        for (const auto& action : actions) action();
    });
}

bool frmMain::Deferred(std::function<void()> action)
{
    // False lets the caller act now; true means the action was queued and the caller must return
    // without acting.
    if (m_busy == 0 && !m_operations.Running()) return false;
    m_deferred << std::move(action);
    return true;
}

bool frmMain::CloseDocument(frmDocument* document)
{
    // A guarded pointer, so a deferred close skips a document destroyed in the meantime.
    QPointer<frmDocument> later(document);
    if (Deferred([this, later] {
            if (later) CloseDocument(later);
        }))
        return false;
    // A null document, or one not inside a sub-window, counts as closed.
    auto* sub = qobject_cast<QMdiSubWindow*>(document ? document->parentWidget() : nullptr);
    if (!sub) return true;
    // The close can be refused, and the document then stays open; the menus are switched only
    // after a close that took place.
    if (!sub->close()) return false;
    ShowMenusOf(ActiveDocument());
    return true;
}

bool frmMain::CloseAllDocuments()
{
    if (m_busy > 0 || m_operations.Running()) return false;  // the callers wait for the work first
    // Each pass closes whichever document is active now, until none is left; the first refusal
    // stops the loop and is passed on.
    for (frmDocument* doc = ActiveDocument(); doc; doc = ActiveDocument())
        if (!CloseDocument(doc)) return false;
    return true;
}

frmDocument* frmMain::NewDocument(const std::string& path)
{
    // A document the user keeps (Abbrechen, or a save that failed) stays; nothing new opens.
    if (!CloseAllDocuments()) return nullptr;
    // Each document gets a fresh bundle built from the shared Services.
    auto* doc = new frmDocument(*this, ForDocument(*m_services));
    TakeDocumentIn(doc);
    QMdiSubWindow* sub = mdiArea->addSubWindow(doc);
    // Closing the sub-window deletes it, together with the document it holds.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowTitle(ResQString(1068));
    sub->setWindowIcon(doc->windowIcon());
    sub->showMaximized();
    // The document's load step: it counts from now on.
    UpdateMenus(*this, *m_services, true);
    if (!path.empty()) doc->FillFromFile(path);
    ShowMenusOf(doc);
    return doc;
}

// The document's copies of the main window's items act as the main window's own.
void frmMain::TakeDocumentIn(frmDocument* doc)
{
    // Each document has its own File items and its own copies of the shared items; they are
    // connected here to the main window's handlers.
    const frmDocument::FrameItems file = doc->FrameMenuItems();
    connect(file.fileNew, &QAction::triggered, this, &frmMain::MenuFileNew);
    connect(file.fileOpen, &QAction::triggered, this, &frmMain::MenuFileOpen);
    connect(file.fileClose, &QAction::triggered, this, [this, doc] { CloseDocument(doc); });
    connect(file.fileExit, &QAction::triggered, this, &frmMain::MenuFileExit);
    const SharedMenus& shared = doc->SharedMenuItems();
    ConnectSharedMenus(shared, *this);
    // The document's item triggers the main window's own item, which toggles the toolbar, and then
    // takes over that item's resulting tick.
    connect(shared.mnuViewToolbar, &QAction::triggered, this, [this, toolbar = shared.mnuViewToolbar] {
        MenuViewToolbar();
        toolbar->setChecked(ToolbarIsChecked());
    });
}

void frmMain::ToolbarClicked(const QString& key)
{
    // Actions that need no document run at once. Save, Print, Import and Export go to the active
    // document and do nothing without one.
    if (key == "New") return MenuFileNew();
    if (key == "Open") return MenuFileOpen();
    if (key == "UsrProgs") return MenuProgsUserDef();
    if (key == "Archive") return MenuArchive();
    frmDocument* doc = ActiveDocument();
    if (!doc) return;
    if (key == "Save") doc->MenuFileSave();
    if (key == "Print") doc->MenuFilePrint();
    if (key == "Import") doc->MenuImport();
    if (key == "Export") doc->MenuExport();
}

int16_t frmMain::SearchAndReport(bool fOnlyNebo650)
{
    Services& s = *m_services;
    std::string name, serial;
    int16_t result = -1;
    int16_t lastPort = 0;
    std::string lastBaudrate;
    // The port and baud rate the meter was last found on are loaded and handed to the
    // communication before the search.
    LoadMeterPlace(*s.userStore, lastPort, lastBaudrate);
    s.communication.RememberPlace(lastPort, lastBaudrate);
    const std::optional<MeterResult> searched = RunMeterOperation(
        ResText(1071), [&](frmWait&) { return s.device.Recognise(name, serial, SearchOf(fOnlyNebo650)); },
        [&](const MeterResult& r) -> MeterMessage {
            // The message starts from the reasons the search collected.
            std::vector<std::string> lines = r.reasons;
            // A port that could not be opened during a successful search is still worth a word.
            if (r.code == 0) return {MsgKind::Warning, JoinLines(lines)};
            lines.insert(lines.begin(), RecognitionFailureText(r.code, SearchOf(fOnlyNebo650)));
            // No meter at all: say what the search found, so the user can act on it.
            if (r.code == -1 && s.communication.COMPort() == 0 && !s.link.ScanWasStopped()) {
                const std::vector<std::string> found = SearchDiagnosis(*s.ports, s.link.ScannedPorts());
                lines.insert(lines.end(), found.begin(), found.end());
            }
            return {MsgKind::Error, JoinLines(lines)};
        });
    // An operation that gave no result counts as -1.
    if (!searched) return -1;
    result = searched->code;
    // The port panels go back to text 1062 after every search, and show the port and baud rate
    // only when a meter was found.
    SetStatusBarCOM(ResText(1062), "");
    if (result != 0) return result;
    // Only a successful search stores its port and baud rate for the next start.
    SaveMeterPlace(*s.userStore, s.communication.COMPort(), s.communication.Baudrate());
    SetStatusBarCOM(PortText(s.communication.COMPort()), s.communication.Baudrate() + " Baud");
    // OK shows the device and its serial number. Cancel clears the port panels and takes the meter
    // offline, although the search itself succeeded.
    if (s.reporter.Ask(MsgKind::Information, 1054, name + " " + ResText(1061), MsgButtons::OkCancel) == MsgAnswer::Ok) {
        SetStatusBarDevice(name, serial);
    } else {
        SetStatusBarCOM(ResText(1062), "");
        s.device.SetOnline(false);
    }
    return result;
}

bool frmMain::eventFilter(QObject* watched, QEvent* event)
{
    // Only an unmodified F1 aimed at a widget is taken; every other event passes on.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1 &&
        static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier && watched->isWidgetType()) {
        // The topic of the window the user is in, else that of the window that owns it.
        QWidget* active = QApplication::activeModalWidget();
        if (!active) active = QApplication::activeWindow();
        // A window with help context 0 falls back to the active document's context.
        int context = HelpContextOf(active);
        if (context == 0)
            if (frmDocument* doc = ActiveDocument()) context = HelpContextOf(doc);
        ShowHelp(context);
        // Returning true consumes the key, so no widget handles F1 a second time.
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void frmMain::ShowHelp(int context)
{
    // While a modal window is open, the help opens as its child: otherwise the modal window
    // would block the help the user just asked for.
    QWidget* modal = QApplication::activeModalWidget();
    // A new child window is made for each request and deleted when it closes. This happens only
    // while no non-modal help window exists; otherwise that window is reused even under a modal
    // window.
    if (modal && !m_help) {
        auto* help = new HelpWindow(modal);
        help->setAttribute(Qt::WA_DeleteOnClose);
        if (!help->ShowTopic(m_helpFolder, context)) {
            // A topic that cannot be shown deletes the new window and reports the help folder.
            delete help;
            m_services->reporter.Error(ResFormat(txt::kHelpNotFound, {QDir::toNativeSeparators(m_helpFolder).toStdString()}));
            return;
        }
        help->show();
        return;
    }
    // The non-modal help window is made once and reused for every later topic.
    if (!m_help) m_help = new HelpWindow(this);
    if (!m_help->ShowTopic(m_helpFolder, context)) {
        m_services->reporter.Error(ResFormat(txt::kHelpNotFound, {QDir::toNativeSeparators(m_helpFolder).toStdString()}));
        return;
    }
    m_help->show();
    m_help->raise();
    m_help->activateWindow();
}

// --- menu handlers -------------------------------------------------------------------------

void frmMain::MenuFileNew()
{
    // A queued handler queues a call to itself, so it runs again from the start once the work has
    // ended.
    if (Deferred([this] { MenuFileNew(); })) return;
    NewDocument("");
}

void frmMain::MenuFileOpen()
{
    if (Deferred([this] { MenuFileOpen(); })) return;
    const QString path = AskOpenFileName(this, ResQString(1021), ResQString(1113), "csv");
    if (path.isEmpty()) return;  // cancelled
    NewDocument(path.toStdString());
}

void frmMain::MenuFileExit()
{
    if (Deferred([this] { MenuFileExit(); })) return;
    close();
}

void frmMain::MenuDeviceSearch()
{
    if (Deferred([this] { MenuDeviceSearch(); })) return;
    try {
        Services& s = *m_services;
        const bool onlyNebo650 = s.settings.OnlyNebo650();
        // The device panels are emptied before the search. A new document replaces the open ones
        // afterwards, whatever the search's result.
        SetStatusBarDevice("", "");
        SearchAndReport(onlyNebo650);
        NewDocument("");
        UpdateMenus(*this, s, true);
    } catch (const std::exception& e) {
        m_services->reporter.Error(e.what());
    }
}

void frmMain::MenuChangeUser()
{
    QInputDialog ask(this);
    ask.setObjectName("dlgChangeUser");
    SetHelpContext(&ask, help::kLogin);
    ask.setWindowTitle(ResQString(1208));
    ask.setLabelText(ResQString(1176));
    ask.setOkButtonText(ResQString(1026));
    ask.setCancelButtonText(ResQString(1069));
    // The same limit as at the login: the name goes into file headers.
    if (auto* edit = ask.findChild<QLineEdit*>()) edit->setMaxLength(CLogin::UserNameMaxLen());
    if (ask.exec() != QDialog::Accepted) return;
    const QString answer = ask.textValue();
    // An empty answer keeps the current user.
    if (answer.isEmpty()) return;
    m_services->login.SetUserName(answer.toStdString());
    SetStatusBarUserName(m_services->login.UserName());
}

void frmMain::MenuProgsUserDef()
{
    // The console, archive and protocol windows run modally with exec, each on its own bundle from
    // WindowServices.
    frmProgConsole console(*this, ForPrograms(*m_services), this);
    console.Open();
    console.exec();
}

void frmMain::MenuArchive()
{
    frmArchive window(ForArchive(*m_services), this);
    // The archive window is shown only when Open succeeds.
    if (window.Open()) window.exec();
}

void frmMain::MenuCalProtPH()
{
    frmCalProtocolPH window(*this, ForProtocols(*m_services), this);
    window.exec();
    // A protocol read just now may have been archived: the status bar's due date follows it.
    if (m_services->device.Online()) ShowCalibrationDue(m_services->device.SerialNumber());
}

void frmMain::MenuCalProtTurb()
{
    frmCalProtocolTurb window(*this, ForProtocols(*m_services), this);
    window.exec();
}

// Triggering the item toggles its tick and runs the handler connected in BuildMenus, as a click
// would.
void frmMain::MenuViewToolbar() { m_shared.mnuViewToolbar->trigger(); }

void frmMain::MenuWindowCascade() { mdiArea->cascadeSubWindows(); }

void frmMain::MenuWindowTileHorizontal()
{
    const QList<QMdiSubWindow*> subs = mdiArea->subWindowList();
    if (subs.isEmpty()) return;
    // Each sub-window, hidden ones included, gets an equal share of the viewport's height, rounded
    // down: 3 windows in a 500-pixel viewport get 166 each, and 2 pixels stay unused.
    const int h = mdiArea->viewport()->height() / static_cast<int>(subs.size());
    for (int i = 0; i < subs.size(); ++i) subs[i]->setGeometry(0, i * h, mdiArea->viewport()->width(), h);
}

void frmMain::MenuWindowTileVertical()
{
    const QList<QMdiSubWindow*> subs = mdiArea->subWindowList();
    if (subs.isEmpty()) return;
    // The same split as the horizontal tiling, here by width: 4 windows in an 801-pixel viewport
    // get 200 each.
    const int w = mdiArea->viewport()->width() / static_cast<int>(subs.size());
    for (int i = 0; i < subs.size(); ++i) subs[i]->setGeometry(i * w, 0, w, mdiArea->viewport()->height());
}

// Context 0 is the same value ShowHelp receives when neither the window nor the document has a
// context.
void frmMain::MenuHelpApp() { ShowHelp(0); }

void frmMain::MenuHelpAbout()
{
    frmAbout about(this, m_services->settings);
    about.exec();
}

void frmMain::closeEvent(QCloseEvent* event)
{
    // Once unloaded, any later close is accepted at once.
    if (m_unloaded) {
        event->accept();
        return;
    }
    // While work runs, the close is refused and a fresh close() is queued for when it ends.
    if (Deferred([this] { close(); })) {
        event->ignore();
        return;
    }
    // A document that refuses to close keeps the whole window open.
    if (!CloseAllDocuments()) {
        event->ignore();
        return;
    }
    StorePlacement();
    if (m_help) m_help->close();
    m_services->link.COMCloseAll();
    // Set last, after the placement, help and ports are dealt with, so a repeated close skips all
    // of it.
    m_unloaded = true;
    event->accept();
}

}  // namespace kelvra
