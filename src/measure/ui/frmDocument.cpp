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
#include "core/Reporter.h"
#include "app/ui/LoadCaptions.h"
#include "app/ui/Menus.h"
#include "app/ui/Services.h"
#include "app/ui/basMain.h"
#include "app/ui/frmMain.h"
#include "app/ui/FileDialogs.h"
#include "core/FileIO.h"
#include "measure/CMeasVal.h"
#include "measure/ui/MeasurementModel.h"
#include "platform/QtLocale.h"

#include <QApplication>
#include <QHeaderView>
#include <exception>

namespace kelvra {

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
    auto headerLabel = [&](const char* name, int id) {
        auto* l = new QLabel(fraHeader);
        l->setObjectName(name);
        if (id) SetTag(l, id);
        return l;
    };
    QLabel* captions[] = {headerLabel("lblMeter", 1063), headerLabel("lblSerNo", 1064), headerLabel("lblPCDate", 1049),
                          headerLabel("lblPCTime", 1050), headerLabel("lblUser", 1176)};
    lblMeterValue = headerLabel("lblMeterValue", 0);
    lblSerNoValue = headerLabel("lblSerNoValue", 0);
    lblPCDateValue = headerLabel("lblPCDateValue", 0);
    lblPCTimeValue = headerLabel("lblPCTimeValue", 0);
    lblUserValue = headerLabel("lblUserValue", 0);
    m_headerCaptions = {captions[0], captions[1], captions[2], captions[3], captions[4]};
    hfgMVals = new QTableView(this);
    hfgMVals->setObjectName("hfgMVals");
    m_model = new MeasurementModel(this);
    hfgMVals->setModel(m_model);
    hfgMVals->verticalHeader()->hide();
    hfgMVals->setSelectionBehavior(QAbstractItemView::SelectRows);
    hfgMVals->setEditTriggers(QAbstractItemView::NoEditTriggers);
    hfgMVals->horizontalHeader()->setHighlightSections(false);
    hfgMVals->verticalHeader()->setDefaultSectionSize(hfgMVals->fontMetrics().height() + 6);
    m_model->SetShape(9, 19);  // nine columns, the caption row and nineteen rows

    LoadCaptions(this);
    LayoutHeader();
    SetWindowIcon(this, services.settings);
    const QString logo = QString::fromStdString(
        JoinPath(services.settings.GraficsFolder(), "Logo_" + services.settings.Manufacturer() + ".gif"));
    if (QFileInfo::exists(logo)) imgLogo->setPixmap(QPixmap(logo));
    imgLogo->adjustSize();
    setWindowTitle(ResQString(1068));
    mnuViewToolbar->setChecked(m_main.ToolbarIsChecked());
    SetHelpContext(this, 10000);

    m_strMeter = services.device.DeviceName();
    m_strSerNo = services.device.SerialNumber();
    m_strUser = services.login.UserName();
    m_curDate = meas::kNoDate;
}

frmDocument::~frmDocument() = default;

void frmDocument::BuildMenus()
{
    mnuFile = NewMenu(this, "mnuFile", 1000);
    mnuFileNew = NewItem(mnuFile, "mnuFileNew", 1001, QKeySequence("Ctrl+N"));
    mnuFileOpen = NewItem(mnuFile, "mnuFileOpen", 1002, QKeySequence("Ctrl+O"));
    mnuFileClose = NewItem(mnuFile, "mnuFileClose", 1003);
    mnuFile->addSeparator();
    mnuFileSave = NewItem(mnuFile, "mnuFileSave", 1004, QKeySequence("Ctrl+S"));
    mnuFileSaveAs = NewItem(mnuFile, "mnuFileSaveAs", 1005);
    mnuFile->addSeparator();
    // Page set-up, preview and the printing item are kept but never offered; printing is on the
    // toolbar.
    mnuFilePageSetup = NewItem(mnuFile, "mnuFilePageSetup", 1006);
    mnuFilePrintPreview = NewItem(mnuFile, "mnuFilePrintPreview", 1007);
    mnuFilePrint = NewItem(mnuFile, "mnuFilePrint", 1008, QKeySequence("Ctrl+P"));
    QAction* hiddenBar = mnuFile->addSeparator();
    for (QAction* a : {mnuFilePageSetup, mnuFilePrintPreview, mnuFilePrint, hiddenBar}) {
        a->setVisible(false);
        a->setEnabled(false);
    }
    mnuFileExit = NewItem(mnuFile, "mnuFileExit", 1009);

    const SharedMenus m = BuildSharedMenus(this);
    mnuDevice = m.mnuDevice;
    mnuDeviceSearch = m.mnuDeviceSearch;
    mnuChangeUser = m.mnuChangeUser;
    mnuDataExchange = NewMenu(this, "mnuDataExchange", 1204);
    mnuImport = NewItem(mnuDataExchange, "mnuImport", 1031);
    mnuExport = NewItem(mnuDataExchange, "mnuExport", 1052);
    mnuDataExchange->addMenu(m.mnuCalProtocols);
    mnuCalProtocols = m.mnuCalProtocols;
    mnuCalProtPH = m.mnuCalProtPH;
    mnuCalProtTurb = m.mnuCalProtTurb;
    mnuPrograms = m.mnuPrograms;
    mnuProgsUserDef = m.mnuProgsUserDef;
    mnuView = m.mnuView;
    mnuViewToolbar = m.mnuViewToolbar;
    mnuWindow = m.mnuWindow;
    mnuWindowCascade = m.mnuWindowCascade;
    mnuWindowTileHorizontal = m.mnuWindowTileHorizontal;
    mnuWindowTileVertical = m.mnuWindowTileVertical;
    mnuHelp = m.mnuHelp;
    mnuHelpApp = m.mnuHelpApp;
    mnuHelpAbout = m.mnuHelpAbout;

    m_menus = {mnuFile, mnuDevice, mnuDataExchange, mnuPrograms, mnuView, mnuWindow, mnuHelp};

    frmMain* main = &m_main;
    connect(mnuFileNew, &QAction::triggered, main, &frmMain::MenuFileNew);
    connect(mnuFileOpen, &QAction::triggered, main, &frmMain::MenuFileOpen);
    connect(mnuFileClose, &QAction::triggered, this, [this] { m_main.CloseDocument(this); });
    connect(mnuFileSave, &QAction::triggered, this, &frmDocument::MenuFileSave);
    connect(mnuFileSaveAs, &QAction::triggered, this, &frmDocument::MenuFileSaveAs);
    connect(mnuFilePrint, &QAction::triggered, this, &frmDocument::MenuFilePrint);
    connect(mnuFileExit, &QAction::triggered, main, &frmMain::MenuFileExit);
    connect(mnuImport, &QAction::triggered, this, &frmDocument::MenuImport);
    connect(mnuExport, &QAction::triggered, this, &frmDocument::MenuExport);
    ConnectSharedMenus(m, m_main);
    connect(mnuViewToolbar, &QAction::triggered, this, [this] {
        m_main.MenuViewToolbar();
        mnuViewToolbar->setChecked(m_main.ToolbarIsChecked());
    });
}

// Three rows of caption and value in two columns, at the places of the design (in twips), moved
// right where the captions need more room in the user's font.
void frmDocument::LayoutHeader()
{
    const double dpi = logicalDpiX();
    auto px = [dpi](double t) { return TwipsToPixels(t, dpi); };
    int captionWidth = px(1215);
    for (QLabel* l : m_headerCaptions) captionWidth = std::max(captionWidth, l->sizeHint().width() + px(60));
    const int valueWidth = px(1680);
    const int x[] = {px(120), px(120) + captionWidth, px(120) + captionWidth + valueWidth,
                     px(120) + 2 * captionWidth + valueWidth};
    const int rowHeight = std::max(px(255), fontMetrics().height() + 2);
    const int y[] = {px(240), px(240) + rowHeight, px(240) + 2 * rowHeight};
    QLabel* values[] = {lblMeterValue, lblSerNoValue, lblPCDateValue, lblPCTimeValue, lblUserValue};
    for (int i = 0; i < 5; ++i) {
        const int col = (i % 2) * 2;
        const int row = i / 2;
        m_headerCaptions[i]->setGeometry(x[col], y[row], captionWidth, rowHeight);
        values[i]->setGeometry(x[col + 1], y[row], i % 2 ? valueWidth * 2 : valueWidth, rowHeight);
    }
    fraHeader->setMinimumHeight(y[2] + rowHeight + px(120));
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
    imgLogo->move(width() - px(3250), 0);
    fraHeader->setGeometry(px(100), picHead->height() + px(60), px(w - 200), fraHeader->minimumHeight());
    // The grid starts below the header, which may be taller than designed in a larger font.
    const int top = std::max(px(2200), fraHeader->geometry().bottom() + px(100));
    const bool gridFits = w > 200 && h > 2300 && height() - top - px(100) > 0;
    hfgMVals->setVisible(gridFits);
    if (gridFits) hfgMVals->setGeometry(px(100), top, px(w - 200), height() - top - px(100));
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

// --- the view ------------------------------------------------------------------------------

void frmDocument::ClearHeader()
{
    for (QLabel* l : {lblMeterValue, lblSerNoValue, lblPCDateValue, lblPCTimeValue, lblUserValue}) l->clear();
}

bool frmDocument::ShowHeader()
{
    lblMeterValue->setText(QString::fromStdString(m_strMeter));
    lblSerNoValue->setText(QString::fromStdString(m_strSerNo));
    lblUserValue->setText(QString::fromStdString(m_strUser));
    lblPCDateValue->setText(ShortDateText(QDate(m_curDate.year, m_curDate.month, m_curDate.day)));
    lblPCTimeValue->setText(LongTimeText(QTime(m_curDate.hour, m_curDate.minute, m_curDate.second)));
    return true;
}

bool frmDocument::FillGrid()
{
    const TableConfig config = m_services.device.GetTableConfig(m_strMeter);
    if (config.columns == 0) return false;
    // Repaints only: a click meanwhile (close, new, import) would pull the data from under the fill.
    if (!m_model->Fill(m_strMVals, config.columns, [] { QApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }))
        return false;
    QStringList captions;
    for (const std::string& caption : config.headers) captions << QString::fromStdString(caption);
    m_model->SetCaptions(captions);
    const double dpi = logicalDpiX();
    const QFontMetrics cellFont = hfgMVals->fontMetrics();
    const int sampleRows = std::min(m_model->RecordCount(), 200);
    for (int c = 0; c < config.columns; ++c) {
        // The designed widths, widened where the caption or the first records need more room in
        // the user's font, so that dates and times are not cut off.
        int width = TwipsToPixels(config.widths[static_cast<size_t>(c)], dpi);
        width = std::max(width, hfgMVals->horizontalHeader()->fontMetrics().horizontalAdvance(captions[c]) + 12);
        for (int r = 0; r < sampleRows; ++r) width = std::max(width, cellFont.horizontalAdvance(m_model->Text(r, c)) + 12);
        hfgMVals->setColumnWidth(c, width);
    }
    return true;
}

bool frmDocument::RefreshView(bool fill)
{
    ClearHeader();
    m_model->ClearTexts();
    if (!fill) return true;
    if (!ShowHeader()) return false;
    if (!m_strMVals.empty() && !FillGrid()) return false;
    return true;
}

// --- import, open, save --------------------------------------------------------------------

void frmDocument::MenuImport()
{
    try {
        Services& s = m_services;
        m_strMeter = s.device.DeviceName();
        m_strSerNo = s.device.SerialNumber();
        m_strUser = s.login.UserName();
        const QDateTime now = QDateTime::currentDateTime();
        m_curDate = {now.date().year(), now.date().month(), now.date().day(),
                     now.time().hour(), now.time().minute(), now.time().second()};
        m_main.SetMousePointer(11);
        bool imported = false;
        bool waitShown = false;
        {
            frmWait wait(&m_main, s.settings, [&s] {
                s.link.COMStop();
                if (s.stopUpdate) s.stopUpdate();
            });
            wait.show();
            waitShown = wait.SetText(ResText(1149));
            if (waitShown) {
                imported = s.importMVal.GetMVals(m_strMVals, [&wait](size_t records) {
                    wait.SetProgress(std::to_string(records) + " " + ResText(1068) + " empfangen");
                });
            }
            wait.Unload();
        }
        if (!waitShown || !imported) {
            m_main.SetMousePointer(0);
            s.reporter.Error(ResText(1036));
        }
        if (!waitShown) return;
        const bool shown = RefreshView(imported);
        m_main.SetMousePointer(0);
        if (!shown) s.reporter.Error(ResText(1051));
        m_changed = true;
    } catch (const std::exception& e) {
        m_main.SetMousePointer(0);
        m_services.reporter.Error(e.what());
    }
}

bool frmDocument::FillFromFile(const std::string& path)
{
    try {
        Services& s = m_services;
        const int16_t result = s.measVal.OpenFile(m_strMVals, m_strMeter, m_strSerNo, m_strUser, m_curDate, path);
        bool viewOk = true;
        if (result == 0) {
            viewOk = RefreshView(true);
            m_filePath = path;
            setWindowTitle(QFileInfo(QString::fromStdString(path)).fileName());
            m_changed = false;
        } else {
            s.reporter.Error(ResText(result == -4 ? 1181 : 1180));
            viewOk = RefreshView(false);
        }
        if (!viewOk) s.reporter.Error(ResText(1051));
        return result == 0;
    } catch (const std::exception& e) {
        m_services.reporter.Error(e.what());
        return false;
    }
}

std::string frmDocument::SaveDocument(bool useKnownPath, const std::string& path)
{
    try {
        Services& s = m_services;
        if (m_strMVals.empty()) {
            s.reporter.Information(ResText(1055));
            return "";
        }
        std::string target = path;
        const QFileInfo known(QString::fromStdString(path));
        if (!useKnownPath || !known.exists() || !known.isWritable()) {
            target = AskSaveFileName(&m_main, ResQString(1112), ResQString(1113), "csv", QString::fromStdString(m_strMeter))
                         .toStdString();
            if (target.empty()) return "";
        }
        if (!s.measVal.SaveFile(m_strMVals, m_strMeter, m_strSerNo, m_strUser, m_curDate, target)) {
            s.reporter.Error(ResText(1177));
            return "";
        }
        return target;
    } catch (const std::exception& e) {
        m_services.reporter.Error(e.what());
        return "";
    }
}

void frmDocument::Saved(const std::string& path)
{
    m_filePath = path;
    setWindowTitle(QFileInfo(QString::fromStdString(path)).fileName());
    m_changed = false;
}

void frmDocument::MenuFileSave()
{
    if (m_filePath.empty()) return MenuFileSaveAs();
    const std::string written = SaveDocument(true, m_filePath);
    if (!written.empty()) Saved(written);
}

void frmDocument::MenuFileSaveAs()
{
    const std::string written = SaveDocument(false, m_filePath);
    if (!written.empty()) Saved(written);
}

bool frmDocument::HasRecordsToOffer()
{
    if (!m_strMVals.empty()) return true;
    m_services.reporter.Information(ResText(1055));
    return false;
}

void frmDocument::MenuFilePrint()
{
    if (HasRecordsToOffer()) NotYetAvailable(ResText(1023).c_str());
}

void frmDocument::MenuExport()
{
    try {
        if (!HasRecordsToOffer()) return;
        const QString file =
            AskSaveFileName(&m_main, ResQString(1112), ResQString(1059), "xls", QString::fromStdString(m_strMeter));
        if (file.isEmpty()) return;
        m_main.SetMousePointer(11);
        const bool exported =
            m_services.exportExcel.SetMVals(m_strMVals, m_strMeter, m_strSerNo, m_strUser, m_curDate, file.toStdString());
        m_main.SetMousePointer(0);
        if (!exported) m_services.reporter.Error(ResText(1058));
    } catch (const std::exception& e) {
        m_main.SetMousePointer(0);
        m_services.reporter.Error(e.what());
    }
}

void frmDocument::closeEvent(QCloseEvent* event)
{
    // Changes to a document that has a file are not lost without a question.
    if (m_changed && !m_filePath.empty()) {
        const std::string question = JoinLines({ResText(1178), ResText(1179)});
        if (m_services.reporter.Question(question) == MsgAnswer::Yes && SaveDocument(true, m_filePath).empty()) {
            event->ignore();
            return;
        }
    }
    event->accept();
    // This window still counts while it unloads.
    UpdateMenus(m_main, m_services, false);
}

}  // namespace kelvra
