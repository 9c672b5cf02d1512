#include "measure/ui/frmDocument.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QTableView>

#include "app/MenuState.h"
#include "app/StringTable.h"
#include "app/ui/Dialogs.h"
#include "app/ui/LoadCaptions.h"
#include "app/ui/Services.h"
#include "app/ui/basMain.h"
#include "app/ui/frmMain.h"
#include "core/FileIO.h"

namespace kelvra {

namespace {
QAction* Item(QMenu* menu, const char* name, int id, const QKeySequence& key = {})
{
    QAction* a = menu->addAction(QString::number(id));
    a->setObjectName(name);
    if (!key.isEmpty()) a->setShortcut(key);
    return a;
}
QMenu* Menu(QWidget* owner, const char* name, int id)
{
    auto* m = new QMenu(QString::number(id), owner);
    m->setObjectName(name);
    return m;
}
}  // namespace

frmDocument::frmDocument(frmMain& main, Services& services) : QWidget(nullptr), m_main(main), m_services(services)
{
    setObjectName("frmDocument");
    BuildMenus();

    picHead = new QWidget(this);
    picHead->setObjectName("picHead");
    picHead->setAutoFillBackground(true);
    QPalette white = picHead->palette();
    white.setColor(QPalette::Window, Qt::white);
    picHead->setPalette(white);
    imgLogo = new QLabel(picHead);
    imgLogo->setObjectName("imgLogo");

    fraHeader = new QGroupBox(this);
    fraHeader->setObjectName("fraHeader");
    SetTag(fraHeader, 1205);
    const double dpi = logicalDpiX();
    auto twips = [dpi](double t) { return TwipsToPixels(t, dpi); };
    auto headerLabel = [&](const char* name, int id, int left, int top) {
        auto* l = new QLabel(fraHeader);
        l->setObjectName(name);
        if (id) SetTag(l, id);
        l->setGeometry(twips(left), twips(top), twips(1215), twips(255));
        return l;
    };
    headerLabel("lblMeter", 1063, 120, 240);
    lblMeterValue = headerLabel("lblMeterValue", 0, 1440, 240);
    headerLabel("lblSerNo", 1064, 3120, 240);
    lblSerNoValue = headerLabel("lblSerNoValue", 0, 4440, 240);
    headerLabel("lblPCDate", 1049, 120, 480);
    lblPCDateValue = headerLabel("lblPCDateValue", 0, 1440, 480);
    headerLabel("lblPCTime", 1050, 3120, 480);
    lblPCTimeValue = headerLabel("lblPCTimeValue", 0, 4440, 480);
    headerLabel("lblUser", 1176, 120, 720);
    lblUserValue = headerLabel("lblUserValue", 0, 1440, 720);

    hfgMVals = new QTableView(this);
    hfgMVals->setObjectName("hfgMVals");

    LoadCaptions(this);
    SetWindowIcon(this, services.settings);
    const QString logo = QString::fromStdString(
        JoinPath(services.settings.GraficsFolder(), "Logo_" + services.settings.Manufacturer() + ".gif"));
    if (QFileInfo::exists(logo)) imgLogo->setPixmap(QPixmap(logo));
    imgLogo->adjustSize();
    setWindowTitle(ResQString(1068));
    mnuViewToolbar->setChecked(m_main.ToolbarIsChecked());
    SetHelpContext(this, 10000);
}

frmDocument::~frmDocument() = default;

void frmDocument::BuildMenus()
{
    mnuFile = Menu(this, "mnuFile", 1000);
    mnuFileNew = Item(mnuFile, "mnuFileNew", 1001, QKeySequence("Ctrl+N"));
    mnuFileOpen = Item(mnuFile, "mnuFileOpen", 1002, QKeySequence("Ctrl+O"));
    mnuFileClose = Item(mnuFile, "mnuFileClose", 1003);
    mnuFile->addSeparator();
    mnuFileSave = Item(mnuFile, "mnuFileSave", 1004, QKeySequence("Ctrl+S"));
    mnuFileSaveAs = Item(mnuFile, "mnuFileSaveAs", 1005);
    mnuFile->addSeparator();
    // Page set-up, preview and the printing item are kept but never offered; printing is on the
    // toolbar.
    mnuFilePageSetup = Item(mnuFile, "mnuFilePageSetup", 1006);
    mnuFilePrintPreview = Item(mnuFile, "mnuFilePrintPreview", 1007);
    mnuFilePrint = Item(mnuFile, "mnuFilePrint", 1008, QKeySequence("Ctrl+P"));
    QAction* hiddenBar = mnuFile->addSeparator();
    for (QAction* a : {mnuFilePageSetup, mnuFilePrintPreview, mnuFilePrint, hiddenBar}) {
        a->setVisible(false);
        a->setEnabled(false);
    }
    mnuFileExit = Item(mnuFile, "mnuFileExit", 1009);

    mnuDevice = Menu(this, "mnuDevice", 1110);
    mnuDeviceSearch = Item(mnuDevice, "mnuDeviceSearch", 1207);
    mnuChangeUser = Item(mnuDevice, "mnuChangeUser", 1206);

    mnuDataExchange = Menu(this, "mnuDataExchange", 1204);
    mnuImport = Item(mnuDataExchange, "mnuImport", 1031);
    mnuExport = Item(mnuDataExchange, "mnuExport", 1052);
    mnuCalProtocols = Menu(this, "mnuCalProtocols", 1216);
    mnuDataExchange->addMenu(mnuCalProtocols);
    mnuCalProtPH = Item(mnuCalProtocols, "mnuCalProtPH", 1217);
    mnuCalProtTurb = Item(mnuCalProtocols, "mnuCalProtTurb", 1218);

    mnuPrograms = Menu(this, "mnuPrograms", 1072);
    mnuProgsUserDef = Item(mnuPrograms, "mnuProgsUserDef", 1073);

    mnuView = Menu(this, "mnuView", 1010);
    mnuViewToolbar = Item(mnuView, "mnuViewToolbar", 1011);
    mnuViewToolbar->setCheckable(true);

    mnuWindow = Menu(this, "mnuWindow", 1012);
    mnuWindowCascade = Item(mnuWindow, "mnuWindowCascade", 1013);
    mnuWindowTileHorizontal = Item(mnuWindow, "mnuWindowTileHorizontal", 1014);
    mnuWindowTileVertical = Item(mnuWindow, "mnuWindowTileVertical", 1015);
    mnuWindow->menuAction()->setVisible(false);
    mnuWindow->menuAction()->setEnabled(false);

    mnuHelp = Menu(this, "mnuHelp", 1016);
    mnuHelpApp = Item(mnuHelp, "mnuHelpApp", 1018);
    mnuHelp->addSeparator();
    mnuHelpAbout = Item(mnuHelp, "mnuHelpAbout", 1019);

    m_menus = {mnuFile, mnuDevice, mnuDataExchange, mnuPrograms, mnuView, mnuWindow, mnuHelp};

    frmMain* main = &m_main;
    connect(mnuFileNew, &QAction::triggered, main, &frmMain::MenuFileNew);
    connect(mnuFileOpen, &QAction::triggered, main, &frmMain::MenuFileOpen);
    connect(mnuFileClose, &QAction::triggered, this, [this] { m_main.CloseDocument(this); });
    connect(mnuFileSave, &QAction::triggered, this, &frmDocument::MenuFileSave);
    connect(mnuFileSaveAs, &QAction::triggered, this, [this] { NotYetAvailable("Speichern unter"); });
    connect(mnuFilePrint, &QAction::triggered, this, &frmDocument::MenuFilePrint);
    connect(mnuFileExit, &QAction::triggered, main, &frmMain::MenuFileExit);
    connect(mnuDeviceSearch, &QAction::triggered, main, &frmMain::MenuDeviceSearch);
    connect(mnuChangeUser, &QAction::triggered, main, &frmMain::MenuChangeUser);
    connect(mnuImport, &QAction::triggered, this, &frmDocument::MenuImport);
    connect(mnuExport, &QAction::triggered, this, &frmDocument::MenuExport);
    connect(mnuCalProtPH, &QAction::triggered, main, &frmMain::MenuCalProtPH);
    connect(mnuCalProtTurb, &QAction::triggered, main, &frmMain::MenuCalProtTurb);
    connect(mnuProgsUserDef, &QAction::triggered, main, &frmMain::MenuProgsUserDef);
    connect(mnuViewToolbar, &QAction::triggered, this, [this] {
        m_main.MenuViewToolbar();
        mnuViewToolbar->setChecked(m_main.ToolbarIsChecked());
    });
    connect(mnuWindowCascade, &QAction::triggered, main, &frmMain::MenuWindowCascade);
    connect(mnuWindowTileHorizontal, &QAction::triggered, main, &frmMain::MenuWindowTileHorizontal);
    connect(mnuWindowTileVertical, &QAction::triggered, main, &frmMain::MenuWindowTileVertical);
    connect(mnuHelpApp, &QAction::triggered, main, &frmMain::MenuHelpApp);
    connect(mnuHelpAbout, &QAction::triggered, main, &frmMain::MenuHelpAbout);
}

void frmDocument::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (isMinimized()) return;
    const double dpi = logicalDpiX();
    auto px = [dpi](double t) { return TwipsToPixels(t, dpi); };
    const double w = PixelsToTwips(width(), dpi);
    const double h = PixelsToTwips(height(), dpi);
    picHead->setGeometry(0, 0, width(), std::max(imgLogo->height(), px(700)));
    imgLogo->setVisible(w > 3500);
    imgLogo->move(px(w - 3250), 0);
    fraHeader->setGeometry(px(100), picHead->height() + px(60), px(w - 200), px(1080));
    const bool gridFits = w > 200 && h > 2300;
    hfgMVals->setVisible(gridFits);
    if (gridFits) hfgMVals->setGeometry(px(100), px(2200), px(w - 200), px(h - 2300));
}

void frmDocument::SetMousePointer(int16_t intMousePointerVal)
{
    const Qt::CursorShape shape = intMousePointerVal == 11 ? Qt::WaitCursor : Qt::ArrowCursor;
    setCursor(shape);
    hfgMVals->setCursor(shape);
}

void frmDocument::NotYetAvailable(const char* what)
{
    m_services.reporter.Information(std::string(what) + ": diese Funktion ist in dieser Version noch nicht enthalten.");
}

bool frmDocument::FillFromFile(const std::string&)
{
    NotYetAvailable("Öffnen");
    return false;
}
void frmDocument::MenuFileSave() { NotYetAvailable("Speichern"); }
void frmDocument::MenuFilePrint() { NotYetAvailable("Drucken"); }
void frmDocument::MenuImport() { NotYetAvailable("Import"); }
void frmDocument::MenuExport() { NotYetAvailable("Export"); }

void frmDocument::closeEvent(QCloseEvent* event)
{
    event->accept();
    // This window still counts while it unloads.
    UpdateMenus(m_main, m_services, false);
}

}  // namespace kelvra
