/*
 * The program console is a dialog with the meter's program list, the program files of the working
 * directory, copy and delete buttons between them, and a read-only view of the selected program.
 * Meter work goes through ProgramMeterWork, and file work goes straight through CUsrDefProg. After
 * each action the affected list is refilled, and UpdateSelectionAndButtons restores the selection
 * by program number or file name and sets the buttons. The selection routine leaves at most one of
 * the two lists with a current row. Open reads the meter and starts the five-second timer; the
 * editor and the folder dialog stop the timer while they run.
 */
#include "programs/ui/frmProgConsole.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>
#include <exception>

#include "core/EventPump.h"
#include "core/Platform.h"
#include "core/Reporter.h"
#include "link/CDevice.h"
#include "link/CSerialLink.h"
#include "programs/CMath.h"
#include "programs/CUsrDefProg.h"
#include "settings/CLogin.h"
#include "settings/Settings.h"
#include "ui/Dialogs.h"
#include "ui/FileDialogs.h"
#include "ui/LoadCaptions.h"
#include "ui/MainFrame.h"
#include "core/FileIO.h"
#include "core/StringTable.h"
#include "programs/ProgramRules.h"
#include "programs/ui/ProgramMeterWork.h"
#include "programs/ui/frmProgEdit.h"

namespace kelvra {

namespace {

// A tip id of 0 sets no tooltip. Any other id is set as its number's text.
QPushButton* Button(QWidget* parent, const char* name, int caption, int tip)
{
    auto* b = NewControl<QPushButton>(parent, name, caption);
    if (tip) b->setToolTip(QString::number(tip));
    return b;
}

std::string Question(const std::string& no, bool exists)
{
    // With `exists` the overwrite line comes first, then the question, then the number in
    // brackets.
    std::string q = exists ? ResText(1146) + "\r\n" : std::string();
    return q + ResText(1105) + "\r\n(" + ResText(1076) + " " + no + ")";
}

}  // namespace

frmProgConsole::frmProgConsole(MainFrame& frame, const ProgramServices& services, QWidget* parent)
    : QDialog(parent ? parent : frame.FrameWindow()), m_frame(frame), m_services(services), m_work(frame, *this, services)
{
    setObjectName("frmProgConsole");
    SetTag(this, 1102);
    SetWindowIcon(this, services.settings);
    SetHelpContext(this, 20000);
    KeepEnterInFields(this);

    auto* lists = new QHBoxLayout;
    lists->addWidget(BuildMeterList(), 1);
    lists->addLayout(BuildCopyButtons());
    lists->addWidget(BuildFileList(), 1);
    lists->addWidget(BuildProgramFields(), 1);
    QHBoxLayout* buttons = BuildButtons();
    QStatusBar* status = BuildStatusBar();
    auto* main = new QVBoxLayout(this);
    main->addWidget(NewHeaderBand(this, services.settings, imgHead, imgLogo));
    main->addLayout(lists, 1);
    main->addLayout(buttons);
    main->addWidget(status);
    // This is called after every control exists, since it chains them in a fixed order.
    SetTabOrder();

    LoadCaptions(this);
    ClearDetails();
    BuildTimer();
    Connect();
    // The four question hooks are assigned here, and the actions call the hooks rather than the
    // dialogs.
    UseWindowsForQuestions();
    resize(900, 480);
}

QGroupBox* frmProgConsole::BuildMeterList()
{
    fraProgsMeter = new QGroupBox(this);
    SetTag(fraProgsMeter, 1092);
    lstProgsMeter = new QListWidget(fraProgsMeter);
    lstProgsMeter->setObjectName("lstProgsMeter");
    cmdDeleteMeter = Button(this, "cmdDeleteMeter", 1094, 1188);
    cmdDeleteAllMeter = Button(this, "cmdDeleteAllMeter", 1098, 1189);
    auto* meterBox = new QVBoxLayout(fraProgsMeter);
    meterBox->addWidget(lstProgsMeter);
    meterBox->addWidget(cmdDeleteMeter);
    meterBox->addWidget(cmdDeleteAllMeter);
    return fraProgsMeter;
}

QVBoxLayout* frmProgConsole::BuildCopyButtons()
{
    cmdCopyToPC = Button(this, "cmdCopyToPC", 1165, 1191);
    cmdCopyToMeter = Button(this, "cmdCopyToMeter", 1166, 1192);
    cmdCopyToPCAll = Button(this, "cmdCopyToPCAll", 1168, 1193);
    cmdCopyToMeterAll = Button(this, "cmdCopyToMeterAll", 1167, 1194);
    auto* copyBox = new QVBoxLayout;
    copyBox->addStretch();
    for (QPushButton* b : {cmdCopyToPC, cmdCopyToMeter, cmdCopyToPCAll, cmdCopyToMeterAll}) copyBox->addWidget(b);
    copyBox->addStretch();
    return copyBox;
}

QGroupBox* frmProgConsole::BuildFileList()
{
    fraProgsPC = new QGroupBox(this);
    fraProgsPC->setObjectName("fraProgsPC");
    lstProgsPC = new QListWidget(fraProgsPC);
    lstProgsPC->setObjectName("lstProgsPC");
    cmdDeletePC = Button(this, "cmdDeletePC", 1094, 1188);
    cmdDeleteAllPC = Button(this, "cmdDeleteAllPC", 1098, 1190);
    auto* pcBox = new QVBoxLayout(fraProgsPC);
    pcBox->addWidget(lstProgsPC);
    pcBox->addWidget(cmdDeletePC);
    pcBox->addWidget(cmdDeleteAllPC);
    return fraProgsPC;
}

// The selected program's details, read-only.
QGroupBox* frmProgConsole::BuildProgramFields()
{
    fraProgram = new QGroupBox(this);
    SetTag(fraProgram, 1075);
    auto* grid = new QGridLayout(fraProgram);
    int row = 0;
    auto addRow = [&](int caption, QWidget* field) {
        auto* l = new QLabel(fraProgram);
        SetTag(l, caption);
        grid->addWidget(l, row, 0);
        grid->addWidget(field, row, 1);
        ShowReadOnly(field);
        ++row;
    };
    auto text = [&](const char* name) {
        auto* e = new QLineEdit(fraProgram);
        e->setObjectName(name);
        return e;
    };
    auto combo = [&](const char* name, const QStringList& entries) {
        auto* c = new QComboBox(fraProgram);
        c->setObjectName(name);
        c->addItems(entries);
        return c;
    };
    auto check = [&](const char* name) {
        auto* c = new QCheckBox(fraProgram);
        c->setObjectName(name);
        return c;
    };
    addRow(1076, txtProgNum = text("txtProgNum"));
    addRow(1077, txtModel = text("txtModel"));
    addRow(1078, cboCuvette = combo("cboCuvette", CuvetteChoices()));
    addRow(1079, cboLambda = combo("cboLambda", LambdaChoices()));
    addRow(1080, txtMRB = text("txtMRB"));
    addRow(1081, txtMRE = text("txtMRE"));
    addRow(1082, txtE0 = text("txtE0"));
    addRow(1083, txtSlope = text("txtSlope"));
    addRow(1084, cboResolution = combo("cboResolution", ResolutionChoices()));
    addRow(1085, txtFormula = text("txtFormula"));
    addRow(1086, txtMeasUnit = text("txtMeasUnit"));
    addRow(1176, txtUserName = text("txtUserName"));
    // A user name of the login's 15 characters shows in full.
    txtUserName->setMinimumWidth(txtUserName->fontMetrics().averageCharWidth() * 15 + 12);
    addRow(1238, chkBlankRequired = check("chkBlankRequired"));
    addRow(1239, chkCalLinePossible = check("chkCalLinePossible"));
    addRow(1240, chkCalLineRequired = check("chkCalLineRequired"));
    return fraProgram;
}

QHBoxLayout* frmProgConsole::BuildButtons()
{
    cmdModifyProgram = Button(this, "cmdModifyProgram", 1161, 1186);
    cmdNewProgram = Button(this, "cmdNewProgram", 1020, 1187);
    // Caption 0: the button shows only its folder icon.
    cmdChangeWorkDir = Button(this, "cmdChangeWorkDir", 0, 1172);
    cmdChangeWorkDir->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    cmdCancel = Button(this, "cmdCancel", 1069, 0);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdChangeWorkDir);
    buttons->addStretch();
    for (QPushButton* b : {cmdNewProgram, cmdModifyProgram, cmdCancel}) buttons->addWidget(b);
    return buttons;
}

QStatusBar* frmProgConsole::BuildStatusBar()
{
    sbWorkDir = new QStatusBar(this);
    sbWorkDir->setObjectName("sbWorkDir");
    // The bar is hidden, but it still receives the directory text that ShowWorkDir sets.
    sbWorkDir->hide();
    return sbWorkDir;
}

void frmProgConsole::SetTabOrder()
{
    QWidget* order[] = {lstProgsMeter, cmdDeleteMeter, cmdDeleteAllMeter, cmdCopyToPC,      cmdCopyToMeter,
                        cmdCopyToPCAll, cmdCopyToMeterAll, lstProgsPC,   cmdDeletePC,       cmdDeleteAllPC,
                        cmdCancel,      cmdModifyProgram,  cmdNewProgram, cmdChangeWorkDir};
    // Each widget is chained after the one before it, from the meter list to the folder button.
    for (size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
}

// The lists follow the files in the working directory every five seconds.
void frmProgConsole::BuildTimer()
{
    timUpdate = new QTimer(this);
    timUpdate->setObjectName("timUpdate");
    // The timer is started by Open, not here, so refreshes begin only after the first fill.
    timUpdate->setInterval(5000);
}

void frmProgConsole::Connect()
{
    // Every handler runs inside Guard, so an exception becomes an error message instead of leaving
    // the slot.
    connect(timUpdate, &QTimer::timeout, this, [this] { Guard([this] { Refresh(); }); });
    connect(lstProgsMeter, &QListWidget::currentRowChanged, this, [this] { Guard([this] { MeterSelectionChanged(); }); });
    connect(lstProgsPC, &QListWidget::currentRowChanged, this, [this] { Guard([this] { FileSelectionChanged(); }); });
    // Binds a button to a member function and wraps the call in Guard like the handlers above.
    auto on = [this](QPushButton* b, void (frmProgConsole::*f)()) {
        connect(b, &QPushButton::clicked, this, [this, f] { Guard([this, f] { (this->*f)(); }); });
    };
    on(cmdCopyToPC, &frmProgConsole::CopyToPC);
    on(cmdCopyToPCAll, &frmProgConsole::CopyToPCAll);
    on(cmdCopyToMeter, &frmProgConsole::CopyToMeter);
    on(cmdCopyToMeterAll, &frmProgConsole::CopyToMeterAll);
    on(cmdDeleteMeter, &frmProgConsole::DeleteMeter);
    on(cmdDeleteAllMeter, &frmProgConsole::DeleteAllMeter);
    on(cmdDeletePC, &frmProgConsole::DeletePC);
    on(cmdDeleteAllPC, &frmProgConsole::DeleteAllPC);
    on(cmdNewProgram, &frmProgConsole::NewProgram);
    on(cmdModifyProgram, &frmProgConsole::ModifyProgram);
    on(cmdChangeWorkDir, &frmProgConsole::ChangeWorkDir);
    // Cancel is the only button wired straight to reject, without Guard.
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void frmProgConsole::UseWindowsForQuestions()
{
    // The editor runs modally on the stack. The console's lists are refilled afterwards by
    // ReturnFromEditor, not here.
    openEditor = [this](frmProgConsole& console) {
        frmProgEdit editor(m_frame, m_services, console);
        editor.exec();
    };
    askSaveName = [this](const QString& proposed) {
        return AskSaveFileName(this, ResQString(1112), ResQString(1113), "csv", proposed);
    };
    askWorkDir = [this](const std::string& current) {
        frmChangeDir dlg(this, m_services.settings, m_services.reporter, current);
        return dlg.Path();
    };
    confirm = [this](const std::string& question) {
        frmConfirm dlg(this, m_services.settings);
        dlg.SetText(question);
        return dlg.Result();
    };
}

template <class F>
void frmProgConsole::Guard(F&& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        m_services.reporter.Error(e.what());
    }
}

void frmProgConsole::Open()
{
    // Failure::Always reports a failed first read even after the user's stop.
    const std::optional<MeterResult> read =
        m_work.Run([&] { return m_services.usrDefProg.Update(); }, ProgramMeterWork::Failure::Always, 1150);
    // m_meterRead decides whether New, Modify and the copies to the meter can be enabled.
    m_meterRead = read && read->ok;
    // Run returns nothing when another operation holds the runner, and no box has been shown then,
    // so this line reports it.
    if (!read) m_services.reporter.Error(ResText(1150));  // another operation was running
    // The list is filled whatever the outcome of the read above.
    if (!FillMeterList()) m_services.reporter.Error(ResText(1150));
    ShowWorkDir();
    if (!FillFileList()) ReportFileListFailure();
    UpdateSelectionAndButtons(Select::Default, true);
    timUpdate->start();
}


bool frmProgConsole::FillMeterList()
{
    // Blocking the list's signals keeps clear and addItem from firing MeterSelectionChanged.
    const QSignalBlocker block(lstProgsMeter);
    lstProgsMeter->clear();
    // The vector is sized to the cache beforehand. Only the first n entries, and never more than
    // the vector holds, are added.
    std::vector<std::string> list(CUsrDefProg::kCacheSize);
    int16_t n = 0;
    if (!m_services.usrDefProg.ListMeter(list, n)) return false;
    for (int i = 0; i < n && i < static_cast<int>(list.size()); ++i)
        lstProgsMeter->addItem(QString::fromStdString(list[i]));
    return true;
}

bool frmProgConsole::FillFileList()
{
    const QSignalBlocker block(lstProgsPC);
    lstProgsPC->clear();
    std::vector<std::string> nos(CUsrDefProg::kCacheSize), files(CUsrDefProg::kCacheSize);
    int16_t n = 0;
    // A failed listing leaves the list empty and returns false for the caller to report.
    if (!m_services.usrDefProg.ListPC(nos, files, n)) return false;
    for (int i = 0; i < n && i < static_cast<int>(files.size()); ++i) {
        // The shown text is the number followed by the file name in brackets; the file name is
        // also stored on its own below.
        auto* item = new QListWidgetItem(QString::fromStdString(nos[i] + "   (" + files[i] + ")"));
        // The entry keeps its file: a number of another length must not shift the name.
        item->setData(Qt::UserRole, QString::fromStdString(files[i]));
        lstProgsPC->addItem(item);
    }
    return true;
}

void frmProgConsole::ReportFileListFailure()
{
    // A folder that has gone (a network drive, a removed stick) is named, so the user knows
    // what to change.
    std::string text = ResText(1164);
    const std::string dir = m_services.usrDefProg.WorkDir();
    // The folder is named only when a directory is set and no longer exists.
    if (!dir.empty() && !DirectoryExists(dir)) text += "\r\n" + ResFormat(txt::kFolderMissing, {dir});
    m_services.reporter.Error(text);
}

std::string frmProgConsole::FileNameOf(int row) const
{
    const QListWidgetItem* item = lstProgsPC->item(row);
    return item ? item->data(Qt::UserRole).toString().toStdString() : std::string();
}

QString frmProgConsole::ShortWorkDir(const QString& dir)
{
    // Both separators count, so the frame shortens a path of this system as well.
    const QChar sep = dir.contains('\\') ? QChar('\\') : QChar('/');
    const QStringList parts = dir.split(sep);
    // Fewer than three parts leave the path whole. C:\a\b\c splits into C:, a, b and c and becomes
    // C:\...\c.
    if (parts.size() < 3) return dir;
    return parts.first() + sep + "..." + sep + parts.last();
}

void frmProgConsole::ShowWorkDir()
{
    const QString dir = QString::fromStdString(m_services.usrDefProg.WorkDir());
    sbWorkDir->showMessage(ResQString(1173) + " " + dir);
    fraProgsPC->setToolTip(dir);
    // The frame's title shows the shortened path; the tooltip and the status bar show the full
    // one.
    fraProgsPC->setTitle(ShortWorkDir(dir));
}

bool frmProgConsole::ShowProgram(const UserProgram& p)
{
    // Calls the ProgramFields part of this window directly. The return value is always true.
    ProgramFields::Show(p);
    return true;
}

void frmProgConsole::ClearDetails()
{
    for (QLineEdit* e : {txtProgNum, txtModel, txtMRB, txtMRE, txtE0, txtSlope, txtFormula, txtMeasUnit, txtUserName})
        e->clear();
    // The lists and switches go back to their defaults; the text boxes are cleared above.
    ResetChoices();
}

void frmProgConsole::MeterSelectionChanged()
{
    const int row = lstProgsMeter->currentRow();
    // Row -1 arrives when the list is cleared or loses its current row, and then nothing is shown.
    if (row < 0) return;
    const std::string no = lstProgsMeter->item(row)->text().toStdString();
    UserProgram p;
    // The program is looked up by the number the entry shows. A failed lookup reports an error and
    // clears the details.
    if (m_services.usrDefProg.GetProgramMeter(p, no)) ShowProgram(p);
    else {
        m_services.reporter.Error(ResText(1103));
        ClearDetails();
    }
    // Passing the number back keeps this entry selected and clears the file list's selection.
    UpdateSelectionAndButtons(Select::Key, true, no);
}

void frmProgConsole::FileSelectionChanged()
{
    const int row = lstProgsPC->currentRow();
    if (row < 0) return;
    // The file name comes from the item's stored data, not from its shown text.
    const std::string file = FileNameOf(row);
    UserProgram p;
    // An entry without a stored name counts as a failed read.
    if (!file.empty() && m_services.usrDefProg.ReadFromFile(p, file)) ShowProgram(p);
    else {
        m_services.reporter.Error(ResText(1103));
        ClearDetails();
    }
    UpdateSelectionAndButtons(Select::Key, false, file);
}

void frmProgConsole::UpdateSelectionAndButtons(Select how, bool fFromMeter, const std::string& key)
{
    const bool meterAny = lstProgsMeter->count() > 0;
    const bool filesAny = lstProgsPC->count() > 0;
    for (QPushButton* b : {cmdDeleteMeter, cmdDeleteAllMeter, cmdCopyToPC, cmdCopyToPCAll}) b->setEnabled(meterAny);
    for (QPushButton* b : {cmdDeletePC, cmdDeleteAllPC, cmdCopyToMeter, cmdCopyToMeterAll}) b->setEnabled(filesAny);
    cmdModifyProgram->setEnabled(meterAny || filesAny);
    // When the meter is offline nothing can be copied to it, whatever the file list holds.
    if (!m_services.device.Online()) {
        cmdCopyToMeter->setEnabled(false);
        cmdCopyToMeterAll->setEnabled(false);
    }
    // Without a successful meter read, New, Modify and both copies to the meter stay off, even
    // when files exist.
    cmdNewProgram->setEnabled(m_meterRead);
    if (!m_meterRead)
        for (QPushButton* b : {cmdModifyProgram, cmdCopyToMeter, cmdCopyToMeterAll}) b->setEnabled(false);

    // Selecting an entry shows its program; that handler comes back here, finds the entry
    // selected already, and stops.
    auto select = [](QListWidget* list, QListWidget* other, int row) {
        {
            // Clearing the other list under a blocker fires no selection handler for that list.
            const QSignalBlocker block(other);
            other->setCurrentRow(-1);
            other->clearSelection();
        }
        // Only a changed row fires currentRowChanged, so the call that comes back from the handler
        // ends here.
        if (list->currentRow() != row) list->setCurrentRow(row);
    };
    // Falls back to the other list when the preferred one is empty. With both lists empty, the
    // details are cleared.
    auto selectFirst = [&](bool preferMeter) {
        QListWidget* target =
            preferMeter ? (meterAny ? lstProgsMeter : lstProgsPC) : (filesAny ? lstProgsPC : lstProgsMeter);
        if (!target->count()) ClearDetails();
        else select(target, target == lstProgsMeter ? lstProgsPC : lstProgsMeter, 0);
    };
    // Default selects the first entry, preferring the meter list when fFromMeter is set.
    if (how == Select::Default) selectFirst(fFromMeter);
    else if (fFromMeter) {
        // Meter entries are matched by exact text, which is the program number.
        const auto found = lstProgsMeter->findItems(QString::fromStdString(key), Qt::MatchExactly);
        // An empty meter list moves the selection to the first file. An unknown number selects the
        // first meter entry.
        if (!meterAny) selectFirst(false);
        else if (found.isEmpty()) selectFirst(true);
        else select(lstProgsMeter, lstProgsPC, lstProgsMeter->row(found.first()));
    } else {
        // Files are matched by their stored file name. An empty key never matches, so it leads to
        // the first file.
        int hit = -1;
        for (int i = 0; i < lstProgsPC->count() && hit < 0; ++i)
            if (!key.empty() && FileNameOf(i) == key) hit = i;
        if (!filesAny) selectFirst(true);
        else if (hit < 0) selectFirst(false);
        else select(lstProgsPC, lstProgsMeter, hit);
    }
    // The buttons that work on one entry go off for a list without a current row; this check runs
    // after the selection above has settled.
    if (lstProgsMeter->currentRow() < 0) {
        cmdDeleteMeter->setEnabled(false);
        cmdCopyToPC->setEnabled(false);
    }
    if (lstProgsPC->currentRow() < 0) {
        cmdDeletePC->setEnabled(false);
        cmdCopyToMeter->setEnabled(false);
    }
}

// The meter selection is taken first. A file entry without a stored name counts as no selection.
bool frmProgConsole::GetSelProgram(std::string& strProgNum, std::string& strFileName, bool& fMeterSelected) const
{
    strProgNum.clear();
    strFileName.clear();
    fMeterSelected = false;
    if (lstProgsMeter->currentRow() >= 0) {
        strProgNum = lstProgsMeter->currentItem()->text().toStdString();
        fMeterSelected = true;
        return true;
    }
    if (lstProgsPC->currentRow() >= 0) {
        strFileName = FileNameOf(lstProgsPC->currentRow());
        return !strFileName.empty();
    }
    return false;
}

// Only records the request for ReturnFromEditor, and always returns true.
bool frmProgConsole::RequestSelProgram(const std::string& strProgNum, const std::string& strFileName,
                                       bool fMeterSelected)
{
    m_reqProgNum = strProgNum;
    m_reqFileName = strFileName;
    m_reqFromMeter = fMeterSelected;
    return true;
}

// The timer's refresh refills only the file list and leaves the meter list as it is.
void frmProgConsole::Refresh()
{
    std::string no, file;
    bool fromMeter = false;
    // The selection is taken before the refill, because the refill clears it.
    const bool selected = GetSelProgram(no, file, fromMeter);
    FillFileList();
    if (selected) UpdateSelectionAndButtons(Select::Key, fromMeter, Key(fromMeter, no, file));
    else UpdateSelectionAndButtons(Select::Default, true);
}

void frmProgConsole::CopyToPC()
{
    const int row = lstProgsMeter->currentRow();
    if (row < 0) return;
    const std::string no = lstProgsMeter->item(row)->text().toStdString();
    UserProgram p;
    if (!m_services.usrDefProg.GetProgramMeter(p, no)) {
        m_services.reporter.Warning(ResText(1158));
        return;
    }
    // The copy carries the logged-in user's name before it is saved.
    p[prog::USER] = m_services.login.UserName();
    QString path = askSaveName(QString::fromStdString(ProgramFiles::ProposedPath(m_services.usrDefProg.WorkDir(), no)));
    // An empty path ends the copy without a message or a save.
    if (path.isEmpty()) return;
    path = QString::fromStdString(ProgramFiles::WithExtension(path.toStdString()));
    // A failed save is reported, but the file list is still refilled so it shows what is on disk.
    if (!m_services.usrDefProg.SaveToFile(p, path.toStdString())) m_services.reporter.Error(ResText(1088));
    if (!FillFileList()) ReportFileListFailure();
    // The copied meter entry stays selected.
    UpdateSelectionAndButtons(Select::Key, true, no);
}

void frmProgConsole::CopyToPCAll()
{
    if (!lstProgsMeter->count()) return;
    std::string selNo, selFile;
    bool selMeter = false;
    // The selection is taken here so it can be restored after each refill in the loop.
    if (!GetSelProgram(selNo, selFile, selMeter)) {
        m_services.reporter.Error(ResText(1158));
        return;
    }
    const std::string dir = m_services.usrDefProg.WorkDir();
    // Each meter program gets its own save dialog. Cancelling any of them stops the rest with a
    // message, and files already saved are kept.
    for (int i = 0; i < lstProgsMeter->count(); ++i) {
        const std::string no = lstProgsMeter->item(i)->text().toStdString();
        UserProgram p;
        if (!m_services.usrDefProg.GetProgramMeter(p, no)) {
            m_services.reporter.Warning(ResText(1158));
            return;
        }
        p[prog::USER] = m_services.login.UserName();
        QString path = askSaveName(QString::fromStdString(ProgramFiles::ProposedPath(dir, no)));
        if (path.isEmpty()) {
            m_services.reporter.Warning(ResText(1169) + "\r\n" + ResText(1170));
            return;
        }
        path = QString::fromStdString(ProgramFiles::WithExtension(path.toStdString()));
        if (!m_services.usrDefProg.SaveToFile(p, path.toStdString())) {
            m_services.reporter.Error(ResText(1088));
            return;
        }
        // A failed refill ends the batch, and the first entry of the meter list, or else of the
        // file list, is selected.
        if (!FillFileList()) {
            ReportFileListFailure();
            UpdateSelectionAndButtons(Select::Default, true);
            return;
        }
        UpdateSelectionAndButtons(Select::Key, selMeter, Key(selMeter, selNo, selFile));
    }
}

bool frmProgConsole::CheckForMeter(const UserProgram& program)
{
    // MeterRefusal returns 0 or a message id; the warning adds the program's number in brackets.
    const int refusal = MeterRefusal(program);
    if (refusal == 0) return true;
    m_services.reporter.Warning(ResText(refusal) + "\r\n(" + ResText(1076) + " " + program[prog::NO] + ")");
    return false;
}

// Returns Stop on a read failure, a refusal, a list that could not be read again, a cancel or a
// failed store. It returns Skipped when the user keeps the meter's program, and Done after a
// store.
frmProgConsole::Copy frmProgConsole::CopyFileToMeter(int row, bool all)
{
    const std::string file = FileNameOf(row);
    UserProgram p;
    if (file.empty() || !m_services.usrDefProg.ReadFromFile(p, file)) {
        m_services.reporter.Error(ResText(1103));
        return Copy::Stop;
    }
    if (!CheckForMeter(p)) return Copy::Stop;
    // The meter list must follow the meter before AlreadyExistsMeter can tell a new number from an
    // overwrite.
    if (!EnsureMeterList(false, file)) return Copy::Stop;
    if (m_services.usrDefProg.AlreadyExistsMeter(p[prog::NO])) {
        const MsgAnswer a =
            m_services.reporter.Question(Question(p[prog::NO], true), all ? MsgButtons::YesNoCancel : MsgButtons::YesNoDefaultNo);
        if (a == MsgAnswer::No) return Copy::Skipped;
        if (a == MsgAnswer::Cancel) {
            m_services.reporter.Warning(ResText(1169) + "\r\n" + ResText(1170));
            return Copy::Stop;
        }
        // An existing number is overwritten with Modify and a new one is added with AddNew; each
        // has its own failure text.
        const std::optional<MeterResult> stored = m_work.Run([&] { return m_services.usrDefProg.Modify(p); },
                                                             ProgramMeterWork::Failure::Store, 1106, txt::kTransferring);
        // A missing or failed result stops a batch as well as a single copy.
        if (!stored || !stored->ok) return Copy::Stop;
    } else {
        const std::optional<MeterResult> stored = m_work.Run([&] { return m_services.usrDefProg.AddNew(p); },
                                                             ProgramMeterWork::Failure::Store, 1088, txt::kTransferring);
        if (!stored || !stored->ok) return Copy::Stop;
    }
    return Copy::Done;
}

bool frmProgConsole::EnsureMeterList(bool fromMeter, const std::string& key)
{
    // Nothing needs to be read while the cached list still follows the meter.
    if (m_services.usrDefProg.CacheFollowsMeter()) return true;
    // A stopped or failed transfer left the list out of step with the meter. Whether a number
    // is taken (the overwrite question, a free number) is told only from a list read again.
    // A failure here leaves the meter side as it is: the next action simply reads again.
    const std::optional<MeterResult> read = m_work.Run([&] { return m_services.usrDefProg.Update(); },
                                                       ProgramMeterWork::Failure::UnlessStopped, 1150);
    // The list is refilled and the selection restored even after a failed or stopped read.
    if (!FillMeterList()) m_services.reporter.Error(ResText(1152));
    UpdateSelectionAndButtons(Select::Key, fromMeter, key);
    return read && read->ok;
}

void frmProgConsole::CopyToMeter()
{
    const int row = lstProgsPC->currentRow();
    // A file entry without a stored name is ignored.
    if (row < 0 || FileNameOf(row).empty()) return;
    const std::string file = FileNameOf(row);
    // Only Done brings the success message; a skip or a stop shows nothing more here.
    if (CopyFileToMeter(row, false) == Copy::Done) m_services.reporter.Information(ResText(1160));
    if (!FillMeterList()) m_services.reporter.Error(ResText(1152));
    UpdateSelectionAndButtons(Select::Key, false, file);
}

void frmProgConsole::CopyToMeterAll()
{
    if (!lstProgsPC->count()) return;
    std::string selNo, selFile;
    bool selMeter = false;
    if (!GetSelProgram(selNo, selFile, selMeter)) {
        m_services.reporter.Error(ResText(1158));
        return;
    }
    for (int i = 0; i < lstProgsPC->count(); ++i) {
        // Rows are taken by index. Only the meter list is refilled inside the loop, so the file
        // rows stay where they are.
        const Copy c = CopyFileToMeter(i, true);
        // Stop ends the batch, and the lines after the loop still refill the meter list.
        if (c == Copy::Stop) break;
        if (c == Copy::Skipped) continue;
        if (!FillMeterList()) {
            m_services.reporter.Error(ResText(1152));
            UpdateSelectionAndButtons(Select::Default, true);
            return;
        }
        // The selection taken before the batch is restored after every stored program.
        UpdateSelectionAndButtons(Select::Key, selMeter, Key(selMeter, selNo, selFile));
    }
    // A stop may leave the list behind the meter.
    if (!FillMeterList()) m_services.reporter.Error(ResText(1152));
    UpdateSelectionAndButtons(Select::Key, selMeter, Key(selMeter, selNo, selFile));
}

void frmProgConsole::DeleteMeter()
{
    const int row = lstProgsMeter->currentRow();
    if (row < 0) return;
    const std::string no = lstProgsMeter->item(row)->text().toStdString();
    // Nothing is deleted unless the confirm dialog answers yes.
    if (!confirm(ResText(1096) + "\r\n(" + ResText(1076) + " " + no + ")")) return;
    // Run returns nothing only when another operation holds the runner. A delete that ran and
    // failed still refills the list below.
    if (!m_work.Run([&] { return m_services.usrDefProg.Delete(no); }, ProgramMeterWork::Failure::Delete, 1097,
                    txt::kTransferring))
        return;
    if (!FillMeterList()) m_services.reporter.Error(ResText(1152));
    // Default with the meter side preferred: the first remaining meter entry is selected.
    UpdateSelectionAndButtons(Select::Default, true);
}

void frmProgConsole::DeleteAllMeter()
{
    if (!lstProgsMeter->count()) return;
    if (!confirm(ResText(1099))) return;
    if (!m_work.Run([&] { return m_services.usrDefProg.DeleteAll(); }, ProgramMeterWork::Failure::Always, 1100,
                    txt::kTransferring))
        return;
    if (!FillMeterList()) m_services.reporter.Error(ResText(1152));
    // Default with the file side preferred, falling back to the meter list if it still holds
    // entries.
    UpdateSelectionAndButtons(Select::Default, false);
}

void frmProgConsole::DeletePC()
{
    if (lstProgsPC->currentRow() < 0) return;
    std::string no, file;
    bool fromMeter = false;
    // The file list has a current row here, so `file` names the selected file unless its entry
    // holds no name.
    if (!GetSelProgram(no, file, fromMeter)) {
        m_services.reporter.Error(ResText(1158));
        return;
    }
    // A failed delete is reported, and the list is refilled either way.
    if (!m_services.usrDefProg.DeleteFile(file)) m_services.reporter.Error(ResText(1097));
    if (!FillFileList()) ReportFileListFailure();
    // The deleted file's name no longer matches an entry, so the first file is selected instead.
    UpdateSelectionAndButtons(Select::Key, false, file);
}

void frmProgConsole::DeleteAllPC()
{
    if (!lstProgsPC->count()) return;
    std::string no, file;
    bool fromMeter = false;
    if (!GetSelProgram(no, file, fromMeter)) {
        m_services.reporter.Error(ResText(1158));
        return;
    }
    // A failure is reported, and the file list is refilled either way.
    if (!m_services.usrDefProg.DeleteFileAll()) m_services.reporter.Error(ResText(1100));
    if (!FillFileList()) ReportFileListFailure();
    // Restores the selection if it survived. A selected file that is gone falls back to the first
    // file, or to the meter list when no file is left.
    UpdateSelectionAndButtons(Select::Key, fromMeter, Key(fromMeter, no, file));
}

void frmProgConsole::ReturnFromEditor()
{
    // Both lists are refilled after the editor closes, before the request is restored.
    if (!FillMeterList()) m_services.reporter.Error(ResText(1152));
    if (!FillFileList()) ReportFileListFailure();
    // The key comes from the request fields, which were set before the editor opened.
    UpdateSelectionAndButtons(Select::Key, m_reqFromMeter, Key(m_reqFromMeter, m_reqProgNum, m_reqFileName));
}

void frmProgConsole::NewProgram()
{
    m_newProgram = true;
    // No refresh runs while the editor is open; every exit path below starts the timer again.
    timUpdate->stop();
    {
        std::string no, file;
        bool fromMeter = true;
        GetSelProgram(no, file, fromMeter);
        // A free number is looked up only in a list that follows the meter. A failed read ends
        // here with the timer running again.
        if (!EnsureMeterList(fromMeter, Key(fromMeter, no, file))) {
            timUpdate->start();
            return;
        }
    }
    std::string free;
    // Without a free number the editor is not opened.
    if (!m_services.usrDefProg.GetFreeProgNumMeter(free)) {
        m_services.reporter.Warning(ResText(1156) + "\r\n" + ResText(1157));
    } else {
        // The current selection becomes the request, which is restored after the editor closes.
        GetSelProgram(m_reqProgNum, m_reqFileName, m_reqFromMeter);
        openEditor(*this);
        ReturnFromEditor();
    }
    timUpdate->start();
}

void frmProgConsole::ModifyProgram()
{
    m_newProgram = false;
    timUpdate->stop();
    // Modify needs a selection on either list. That selection becomes the request, which is
    // restored afterwards.
    if (!GetSelProgram(m_reqProgNum, m_reqFileName, m_reqFromMeter)) {
        m_services.reporter.Error(ResText(1158));
    } else {
        openEditor(*this);
        ReturnFromEditor();
    }
    timUpdate->start();
}

void frmProgConsole::ChangeWorkDir()
{
    timUpdate->stop();
    std::string no, file;
    bool fromMeter = false;
    // The selection is taken before the folder changes, so it can be matched again after the file
    // list is refilled.
    GetSelProgram(no, file, fromMeter);
    const std::string dir = askWorkDir(m_services.usrDefProg.WorkDir());
    // An empty answer keeps the current directory and its list.
    if (!dir.empty()) {
        m_services.usrDefProg.SetWorkDir(dir);
        ShowWorkDir();
        if (!FillFileList()) ReportFileListFailure();
    }
    timUpdate->start();
    // The selection is restored after the timer restarts. A file from the old folder finds no
    // match, and the first file is selected.
    UpdateSelectionAndButtons(Select::Key, fromMeter, Key(fromMeter, no, file));
}

}  // namespace kelvra
