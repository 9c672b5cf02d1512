/*
 * Shows one measurement data set (m_data) as a band of header labels above a grid backed by
 * MeasurementModel, and runs import, open, save, print, export and archiving on it through
 * DocumentServices. The model only views m_data.strMVals, so every replacement of the data goes
 * through SetData, which clears the model first; RefreshView then shows the new data. m_filePath
 * holds the file that Save writes to, and m_changed marks records not yet saved. closeEvent checks
 * m_changed before the window closes. The constructor builds the widgets before the captions are
 * loaded and before the header is laid out from their sizes.
 */
#include "measure/ui/frmDocument.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QTableView>

#include "settings/MenuState.h"
#include "core/StringTable.h"
#include "ui/Dialogs.h"
#include "core/Reporter.h"
#include "ui/LoadCaptions.h"
#include "ui/Menus.h"
#include "link/CDevice.h"
#include "link/CSerialLink.h"
#include "measure/CExportExcel.h"
#include "measure/CImportMVal.h"
#include "measure/CMeasVal.h"
#include "measure/CPrint.h"
#include "measure/DataSetExport.h"
#include "settings/CLogin.h"
#include "settings/Settings.h"
#include "ui/MainFrame.h"
#include "ui/FileDialogs.h"
#include "core/EventPump.h"
#include "core/FileIO.h"
#include "measure/CMeasVal.h"
#include "measure/ui/MeasurementModel.h"
#include "platform/QtLocale.h"

#include <QApplication>
#include <QHeaderView>
#include <exception>

namespace kelvra {

// LayoutHeader follows LoadCaptions because it sizes the caption column from the labels' size
// hints.
frmDocument::frmDocument(MainFrame& frame, const DocumentServices& services) : QWidget(nullptr), m_frame(frame), m_services(services)
{
    setObjectName("frmDocument");
    BuildMenus();
    BuildHeaderBand();
    BuildHeader();
    BuildGrid();
    LoadCaptions(this);
    LayoutHeader();
    LoadLook();
}

frmDocument::~frmDocument() = default;

void frmDocument::BuildMenus()
{
    // The shared menus must exist before BuildDataExchangeMenu, which adds their
    // calibration-protocols submenu.
    mnuFile = BuildFileMenu();
    m_shared = BuildSharedMenus(this);
    mnuDataExchange = BuildDataExchangeMenu();
    m_menus = m_shared.MenuBar(mnuFile, mnuDataExchange);

    // New, Open, Close, Exit, the toolbar item and the shared menus belong to the main window,
    // which connects them when it takes the document in.
    connect(mnuFileSave, &QAction::triggered, this, &frmDocument::MenuFileSave);
    connect(mnuFileSaveAs, &QAction::triggered, this, &frmDocument::MenuFileSaveAs);
    connect(mnuFilePrint, &QAction::triggered, this, &frmDocument::MenuFilePrint);
    connect(mnuImport, &QAction::triggered, this, &frmDocument::MenuImport);
    connect(mnuFileArchive, &QAction::triggered, this, &frmDocument::MenuFileArchive);
    connect(mnuExport, &QAction::triggered, this, &frmDocument::MenuExport);
}

QMenu* frmDocument::BuildFileMenu()
{
    QMenu* menu = NewMenu(this, "mnuFile", 1000);
    mnuFileNew = NewItem(menu, "mnuFileNew", 1001, QKeySequence("Ctrl+N"));
    mnuFileOpen = NewItem(menu, "mnuFileOpen", 1002, QKeySequence("Ctrl+O"));
    mnuFileClose = NewItem(menu, "mnuFileClose", 1003);
    menu->addSeparator();
    mnuFileSave = NewItem(menu, "mnuFileSave", 1004, QKeySequence("Ctrl+S"));
    mnuFileSaveAs = NewItem(menu, "mnuFileSaveAs", 1005);
    mnuFileArchive = NewItem(menu, "mnuFileArchive", txt::kArchiveMenuAdd);
    // The archive item is offered only when the composition root supplied an archive.
    mnuFileArchive->setVisible(static_cast<bool>(m_services.archiveFiles));
    menu->addSeparator();
    // Page set-up, preview and the printing item are kept but never offered; printing is on the
    // toolbar.
    mnuFilePageSetup = NewItem(menu, "mnuFilePageSetup", 1006);
    mnuFilePrintPreview = NewItem(menu, "mnuFilePrintPreview", 1007);
    mnuFilePrint = NewItem(menu, "mnuFilePrint", 1008, QKeySequence("Ctrl+P"));
    // The separator below the print items is hidden along with them, so no empty bar is left in
    // the menu.
    QAction* hiddenBar = menu->addSeparator();
    for (QAction* a : {mnuFilePageSetup, mnuFilePrintPreview, mnuFilePrint, hiddenBar}) {
        a->setVisible(false);
        a->setEnabled(false);
    }
    mnuFileExit = NewItem(menu, "mnuFileExit", 1009);
    return menu;
}

// Import and export, and the shared protocols' submenu.
QMenu* frmDocument::BuildDataExchangeMenu()
{
    QMenu* menu = NewMenu(this, "mnuDataExchange", 1204);
    mnuImport = NewItem(menu, "mnuImport", 1031);
    mnuExport = NewItem(menu, "mnuExport", 1052);
    menu->addMenu(m_shared.mnuCalProtocols);
    return menu;
}

// The white band on top; the logo sits at its right end.
void frmDocument::BuildHeaderBand()
{
    picHead = new QWidget(this);
    picHead->setObjectName("picHead");
    picHead->setAutoFillBackground(true);
    QPalette white = picHead->palette();
    white.setColor(QPalette::Window, Qt::white);
    picHead->setPalette(white);
    imgLogo = new QLabel(picHead);
    imgLogo->setObjectName("imgLogo");
}

// The data set's meter, serial number, date, time and user, caption beside value.
void frmDocument::BuildHeader()
{
    fraHeader = new QGroupBox(this);
    fraHeader->setObjectName("fraHeader");
    SetTag(fraHeader, 1205);
    auto headerLabel = [&](const char* name, int id) {
        auto* l = new QLabel(fraHeader);
        l->setObjectName(name);
        if (id) SetTag(l, id);
        return l;
    };
    // Meter, serial number, date, time and user: LayoutHeader places the labels by this order and
    // pairs each with the value at the same index.
    m_headerCaptions = {headerLabel("lblMeter", 1063), headerLabel("lblSerNo", 1064), headerLabel("lblPCDate", 1049),
                        headerLabel("lblPCTime", 1050), headerLabel("lblUser", 1176)};
    lblMeterValue = headerLabel("lblMeterValue", 0);
    lblSerNoValue = headerLabel("lblSerNoValue", 0);
    lblPCDateValue = headerLabel("lblPCDateValue", 0);
    lblPCTimeValue = headerLabel("lblPCTimeValue", 0);
    lblUserValue = headerLabel("lblUserValue", 0);
}

void frmDocument::BuildGrid()
{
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
}

void frmDocument::LoadLook()
{
    const DocumentServices& services = m_services;
    SetWindowIcon(this, services.settings);
    const QString logo = QString::fromStdString(
        JoinPath(services.settings.GraficsFolder(), "Logo_" + services.settings.Manufacturer() + ".gif"));
    if (QFileInfo::exists(logo)) imgLogo->setPixmap(QPixmap(logo));
    imgLogo->adjustSize();
    setWindowTitle(ResQString(1068));
    m_shared.mnuViewToolbar->setChecked(m_frame.ToolbarIsChecked());
    SetHelpContext(this, 10000);

    // An empty document already shows the connected meter and the logged-in user. MenuImport takes
    // the same values again.
    m_data.strMeter = services.device.DeviceName();
    m_data.strSerNo = services.device.SerialNumber();
    m_data.strUser = services.login.UserName();
}

void frmDocument::ApplyMenus(const MenuAvailability& m)
{
    mnuImport->setEnabled(m.import);
    m_shared.mnuCalProtPH->setEnabled(m.calProtPH);
    m_shared.mnuCalProtTurb->setEnabled(m.calProtTurb);
    m_shared.mnuPrograms->menuAction()->setEnabled(m.programs);
}

// Three rows of caption and value in two columns, at the places of the design (in twips), moved
// right where the captions need more room in the user's font.
void frmDocument::LayoutHeader()
{
    const double dpi = logicalDpiX();
    auto px = [dpi](double t) { return TwipsToPixels(t, dpi); };
    // The caption column is the design's width or the widest caption plus a margin, whichever is
    // larger.
    int captionWidth = px(1215);
    for (QLabel* l : m_headerCaptions) captionWidth = std::max(captionWidth, l->sizeHint().width() + px(60));
    const int valueWidth = px(1680);
    const int x[] = {px(120), px(120) + captionWidth, px(120) + captionWidth + valueWidth,
                     px(120) + 2 * captionWidth + valueWidth};
    const int rowHeight = std::max(px(255), fontMetrics().height() + 2);
    const int y[] = {px(240), px(240) + rowHeight, px(240) + 2 * rowHeight};
    QLabel* values[] = {lblMeterValue, lblSerNoValue, lblPCDateValue, lblPCTimeValue, lblUserValue};
    // Index i goes to row i / 2. Even indices take the left pair and odd ones the right pair, so
    // meter|serial, date|time and user fill three rows. Right-hand values get twice the width.
    for (int i = 0; i < 5; ++i) {
        const int col = (i % 2) * 2;
        const int row = i / 2;
        m_headerCaptions[i]->setGeometry(x[col], y[row], captionWidth, rowHeight);
        values[i]->setGeometry(x[col + 1], y[row], i % 2 ? valueWidth * 2 : valueWidth, rowHeight);
    }
    // The frame must reach below the third row plus a margin. resizeEvent uses this minimum height
    // as the frame's height.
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
    // The band is at least as tall as the logo.
    picHead->setGeometry(0, 0, width(), std::max(imgLogo->height(), px(700)));
    // Below 3500 twips of width the logo would cover the header, so it is hidden. It is placed
    // 3250 twips from the right edge.
    imgLogo->setVisible(w > 3500);
    imgLogo->move(width() - px(3250), 0);
    fraHeader->setGeometry(px(100), picHead->height() + px(60), px(w - 200), fraHeader->minimumHeight());
    // The grid starts below the header, which may be taller than designed in a larger font.
    const int top = std::max(px(2200), fraHeader->geometry().bottom() + px(100));
    // The grid is hidden when no positive height is left below the header.
    const bool gridFits = w > 200 && h > 2300 && height() - top - px(100) > 0;
    hfgMVals->setVisible(gridFits);
    if (gridFits) hfgMVals->setGeometry(px(100), top, px(w - 200), height() - top - px(100));
}

void frmDocument::SetMousePointer(int16_t intMousePointerVal)
{
    // Any value other than the hourglass gives the arrow.
    const Qt::CursorShape shape = intMousePointerVal == pointer::kHourglass ? Qt::WaitCursor : Qt::ArrowCursor;
    setCursor(shape);
    hfgMVals->setCursor(shape);
}

// --- the view ------------------------------------------------------------------------------

void frmDocument::ClearHeader()
{
    // Only the values are cleared; the captions stay.
    for (QLabel* l : {lblMeterValue, lblSerNoValue, lblPCDateValue, lblPCTimeValue, lblUserValue}) l->clear();
}

bool frmDocument::ShowHeader()
{
    const DateTime& d = m_data.curDate;
    lblMeterValue->setText(QString::fromStdString(m_data.strMeter));
    lblSerNoValue->setText(QString::fromStdString(m_data.strSerNo));
    lblUserValue->setText(QString::fromStdString(m_data.strUser));
    // Before any import, curDate is meas::kNoDate, and that date is what is shown.
    lblPCDateValue->setText(ShortDateText(QDate(d.year, d.month, d.day)));
    lblPCTimeValue->setText(LongTimeText(QTime(d.hour, d.minute, d.second)));
    return true;
}

bool frmDocument::FillGrid()
{
    const TableConfig config = m_services.device.GetTableConfig(m_data.strMeter);
    // A meter without a column set cannot be shown; RefreshView passes the failure to its caller.
    if (config.columns == 0) return false;
    // Repaints only: a click meanwhile (close, new, import) would pull the data from under the fill.
    EventPump& pump = m_services.pump;
    if (!m_model->Fill(m_data.strMVals, config.columns, [&pump] { pump.ProcessRepaints(); })) return false;
    QStringList captions;
    for (const std::string& caption : config.headers) captions << QString::fromStdString(caption);
    m_model->SetCaptions(captions);
    const double dpi = logicalDpiX();
    const QFontMetrics cellFont = hfgMVals->fontMetrics();
    // config.widths must hold an entry for each of config.columns columns. The 12 pixels leave
    // room on either side of the text.
    for (int c = 0; c < config.columns; ++c) {
        // The designed widths, widened where the caption or the widest text of the column needs
        // more room in the user's font, so that no number, date or time is cut off.
        int width = TwipsToPixels(config.widths[static_cast<size_t>(c)], dpi);
        width = std::max(width, hfgMVals->horizontalHeader()->fontMetrics().horizontalAdvance(captions[c]) + 12);
        width = std::max(width, cellFont.horizontalAdvance(m_model->WidestText(c)) + 12);
        hfgMVals->setColumnWidth(c, width);
    }
    return true;
}

// Returns false only when the grid cannot be filled. A data set without records shows its header
// alone, and fill == false leaves an empty header over empty cells.
bool frmDocument::RefreshView(bool fill)
{
    ClearHeader();
    m_model->ClearTexts();
    if (!fill) return true;
    if (!ShowHeader()) return false;
    if (m_data.HasRecords() && !FillGrid()) return false;
    // A new data set is shown from its first record, whatever part of the last one was in view.
    hfgMVals->scrollToTop();
    hfgMVals->horizontalScrollBar()->setValue(0);
    return true;
}

void frmDocument::SetData(MeasurementDataSet data)
{
    // The model views the current m_data.strMVals, so it must let go before the move replaces that
    // string.
    m_model->ClearTexts();
    m_data = std::move(data);
}

// --- import, open, save --------------------------------------------------------------------

void frmDocument::MenuImport()
{
    BusyScope busy(m_frame);
    try {
        DocumentServices& s = m_services;
        // A new data set from the current meter, user and time. GetMVals fills its empty text, and
        // `arrived` follows the progress so a stop can report how many records came in.
        MeasurementDataSet data{s.device.DeviceName(), s.device.SerialNumber(), s.login.UserName(), s.clock.Now(), ""};
        size_t arrived = 0;
        const std::optional<MeterResult> import = m_frame.RunMeterOperation(
            ResText(1149),
            [&](frmWait& wait) {
                return s.importMVal.GetMVals(data.strMVals, [&wait, &arrived](size_t records) {
                    arrived = records;
                    wait.SetProgress(ResFormat(txt::kRecordsReceived, {std::to_string(records)}));
                });
            },
            [&arrived](const MeterResult& r) -> MeterMessage {
                if (r.ok) return {};
                if (!r.Stopped()) return FailureMessage(r, 1036);
                // The user's own stop is no fault: say so, and what arrived until then.
                std::vector<std::string> lines = {ResText(txt::kImportStopped),
                                                  ResFormat(txt::kImportStoppedRecords, {std::to_string(arrived)})};
                lines.insert(lines.end(), r.reasons.begin(), r.reasons.end());
                return {MsgKind::Warning, JoinLines(lines)};
            },
            this);
        // Another conversation is running (this one never started), or the import failed or
        // was stopped: the document keeps what it had, saved or not.
        if (!import || !import->ok) return;
        // Only a completed import replaces the document's data.
        SetData(std::move(data));
        // Imported records are a new data set: "Speichern" must not put them over the file this
        // window showed before.
        m_filePath.clear();
        setWindowTitle(ResQString(1068));
        const bool shown = RefreshView(true);
        if (!shown) s.reporter.Error(ResText(1051));
        // The records count as unsaved even when showing them failed.
        m_changed = true;
        // The records are in the document whatever the archive makes of them.
        if (m_data.HasRecords() && s.archiveImport) Tell(s.archiveImport(m_data));
    } catch (const std::exception& e) {
        m_services.reporter.Error(e.what());
    }
}

bool frmDocument::FillFromFile(const std::string& path)
{
    BusyScope busy(m_frame);
    try {
        DocumentServices& s = m_services;
        MeasurementDataSet data;
        const int16_t result = s.measVal.OpenFile(data, path);
        // The document takes whatever OpenFile produced, even when it failed. The failure branch
        // then shows an empty view.
        SetData(std::move(data));
        bool viewOk = true;
        if (result == 0) {
            viewOk = RefreshView(true);
            // The path and title change only when the file opened.
            m_filePath = path;
            setWindowTitle(QFileInfo(QString::fromStdString(path)).fileName());
            m_changed = false;
            // Shown as the file holds them; a record cut short is said, not hidden.
            const TableConfig config = s.device.GetTableConfig(m_data.strMeter);
            // The notice is given only when the grid was shown with a known column count.
            if (const std::string notice = IncompleteRecordsNotice(m_data.strMVals, static_cast<size_t>(config.columns));
                viewOk && config.columns > 0 && !notice.empty())
                s.reporter.Warning(notice);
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
        DocumentServices& s = m_services;
        if (!m_data.HasRecords()) {
            s.reporter.Information(ResText(1055));
            return "";
        }
        std::string target = path;
        const QFileInfo known(QString::fromStdString(path));
        // The given path is used only when a known path is wanted and the file exists and is
        // writable. In every other case, an empty path included, the user is asked, with the meter
        // name as the suggested file name.
        if (!useKnownPath || !known.exists() || !known.isWritable()) {
            target = AskSaveFileName(m_frame.FrameWindow(), ResQString(1112), ResQString(1113), "csv",
                                     QString::fromStdString(m_data.strMeter))
                         .toStdString();
            if (target.empty()) return "";
        }
        // Returns the path actually written, or an empty string after a refusal, a cancelled
        // dialog or a failure. Callers use the empty string to tell these from success.
        if (!s.measVal.SaveFile(m_data, target)) {
            s.reporter.Error(ResText(1177));
            return "";
        }
        return target;
    } catch (const std::exception& e) {
        m_services.reporter.Error(e.what());
        return "";
    }
}

void frmDocument::Tell(const ArchiveNotice& notice)
{
    // An empty notice means there is nothing to tell.
    if (notice.text.empty()) return;
    if (notice.warning)
        m_services.reporter.Warning(notice.text);
    else
        m_services.reporter.Information(notice.text);
}

void frmDocument::Record(AuditAction action, const std::string& object)
{
    // Each entry carries the data set's serial number along with the object acted on.
    if (m_services.audit) m_services.audit(action, object, m_data.strSerNo);
}

void frmDocument::MenuFileArchive()
{
    try {
        if (!m_services.archiveFiles) return;
        const QStringList files = AskOpenFileNames(m_frame.FrameWindow(), ResQString(txt::kArchiveMenuAdd), ResQString(1113), "csv");
        if (files.isEmpty()) return;
        BusyScope busy(m_frame);
        std::vector<std::string> paths;
        for (const QString& f : files) paths.push_back(f.toStdString());
        // The pointer is reset both after the call and in the handler, so an exception from the
        // archive does not leave the hourglass showing.
        m_frame.SetMousePointer(pointer::kHourglass);
        const ArchiveNotice notice = m_services.archiveFiles(paths);
        m_frame.SetMousePointer(pointer::kDefault);
        Tell(notice);
    } catch (const std::exception& e) {
        m_frame.SetMousePointer(pointer::kDefault);
        m_services.reporter.Error(e.what());
    }
}

void frmDocument::Saved(const std::string& path)
{
    // The save is recorded before the path and title change, with the path that was written.
    Record(AuditAction::Save, path);
    m_filePath = path;
    setWindowTitle(QFileInfo(QString::fromStdString(path)).fileName());
    m_changed = false;
}

void frmDocument::MenuFileSave()
{
    // A document never saved, or imported since its last save, has no path, so Save behaves as
    // Save As.
    if (m_filePath.empty()) return MenuFileSaveAs();
    const std::string written = SaveDocument(true, m_filePath);
    if (!written.empty()) Saved(written);
}

void frmDocument::MenuFileSaveAs()
{
    // Always asks for a file name, and offers the current path only as the known one.
    const std::string written = SaveDocument(false, m_filePath);
    if (!written.empty()) Saved(written);
}

bool frmDocument::HasRecordsToOffer()
{
    if (m_data.HasRecords()) return true;
    m_services.reporter.Information(ResText(1055));
    return false;
}

void frmDocument::MenuFilePrint()
{
    try {
        if (!HasRecordsToOffer()) return;
        BusyScope busy(m_frame);
        CPrint& print = m_services.print;
        // Without a printer, nothing is asked.
        if (!print.PrinterAvailable()) return m_services.reporter.Error(ResText(1211));
        const std::string question = ResText(1210) + " " + print.PrinterName();
        // Any answer other than Yes stops printing without a message.
        if (m_services.reporter.Ask(MsgKind::Information, 1054, question, MsgButtons::YesNo) != MsgAnswer::Yes) return;
        m_frame.SetMousePointer(pointer::kHourglass);
        const bool printed = print.PrintMVals(m_data);
        m_frame.SetMousePointer(pointer::kDefault);
        if (printed) Record(AuditAction::Print, print.PrinterName());
        // A failure is reported here only when the printer object has not reported it already.
        if (!printed && !print.FailureReported()) m_services.reporter.Error(ResText(1209));
    } catch (const std::exception& e) {
        m_frame.SetMousePointer(pointer::kDefault);
        m_services.reporter.Error(e.what());
    }
}

void frmDocument::MenuExport()
{
    BusyScope busy(m_frame);
    try {
        if (!HasRecordsToOffer()) return;
        // The formats offered depend on the user's decimal separator. The dialog's `chosen` index
        // points into `choices`, because `formats` is built from it in the same order.
        const std::vector<ExportChoice> choices = ExportChoicesFor(m_services.dateTimes.DecimalSeparator());
        QList<SaveFormat> formats;
        for (const ExportChoice& c : choices) formats.append({ResQString(c.filterTextId), c.extension});
        int chosen = 0;
        const QString file = AskSaveFileName(m_frame.FrameWindow(), ResQString(1112), formats,
                                             QString::fromStdString(m_data.strMeter), chosen);
        if (file.isEmpty()) return;
        const std::string path = file.toStdString();
        m_frame.SetMousePointer(pointer::kHourglass);
        std::string error;
        const bool exported = ExportDataSet(m_data, &m_services.device, choices[static_cast<size_t>(chosen)].format, path,
                                            m_services.exportExcel, m_services.dateTimes, error,
                                            [this] { m_services.pump.ProcessRepaints(); });
        m_frame.SetMousePointer(pointer::kDefault);
        if (exported) Record(AuditAction::Export, path);
        // Any error text is shown, whether or not ExportDataSet returned true.
        if (!error.empty()) m_services.reporter.Error(error);
    } catch (const std::exception& e) {
        m_frame.SetMousePointer(pointer::kDefault);
        m_services.reporter.Error(e.what());
    }
}

void frmDocument::closeEvent(QCloseEvent* event)
{
    // Records not yet saved are not lost without a question; without a file, Yes asks for one.
    // Abbrechen (and Escape) goes back to the window with everything kept, as a failed save does.
    if (m_changed && m_data.HasRecords()) {
        const std::string question = JoinLines({ResText(1178), ResText(1179)});
        const MsgAnswer answer = m_services.reporter.Question(question, MsgButtons::YesNoCancelDefaultYes);
        // Cancel, or Yes followed by a save that did not happen (refused, cancelled or failed),
        // keeps the window open. No closes it and drops the records.
        if (answer == MsgAnswer::Cancel || (answer == MsgAnswer::Yes && SaveDocument(true, m_filePath).empty())) {
            event->ignore();
            return;
        }
    }
    event->accept();
    // This window still counts while it unloads.
    m_frame.RefreshMenus(false);
}

}  // namespace kelvra
