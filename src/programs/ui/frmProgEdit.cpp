/*
 * Edits one user program in a dialog owned by the program console: the program's fields, and an
 * extended view that computes a calibration line from pairs of values and can copy its intercept
 * and slope into E0 and the slope. LoadSelection asks the console for its selection, fills the
 * fields through LoadProgram, and records the fields' state in m_stored so that closing can tell
 * whether anything changed. Saving gathers and checks the fields through CollectChecked, then
 * stores to the meter through m_work or writes a file, and asks the console to select the result.
 * A meter store whose outcome is unknown stays in m_uncertain until Settle compares it with the
 * meter's copy or the user agrees to close. Recalculate shares m_calValid, m_a0 and m_a1 with
 * Transfer.
 */
#include "programs/ui/frmProgEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFrame>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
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
#include "core/StringTable.h"
#include "programs/CCalibration.h"
#include "programs/CalibrationTexts.h"
#include "programs/ProgramRules.h"
#include "programs/ui/CalChart.h"
#include "programs/ui/ProgramMeterWork.h"
#include "programs/ui/frmProgConsole.h"

namespace kelvra {

namespace {

// Replaces characters of what the user typed or pasted, keeping the cursor where it was.
void Filter(QLineEdit* e, const QString& from, const QString& to)
{
    // textEdited fires only for the user's own edits, not for setText, so the setText below does
    // not start the filter again. `from` and `to` are paired by index; for ",; " to ".._" the text
    // "a b,c" becomes "a_b.c".
    QObject::connect(e, &QLineEdit::textEdited, e, [e, from, to](const QString& text) {
        QString t = text;
        for (int i = 0; i < from.size(); ++i) t.replace(from[i], to[i]);
        if (t == text) return;
        // Each replacement swaps one character for one, so the old cursor position still points to
        // the same place in the new text.
        const int cursor = e->cursorPosition();
        e->setText(t);
        e->setCursorPosition(cursor);
    });
}


}  // namespace

frmProgEdit::frmProgEdit(MainFrame& frame, const ProgramServices& services, frmProgConsole& console)
    : QDialog(&console), m_services(services), m_console(console), m_work(frame, *this, services)
{
    setObjectName("frmProgEdit");
    // Read before anything else, because the window's tag and help context below depend on it.
    m_new = console.NewProgramPressed();
    SetTag(this, m_new ? 1074 : 1162);
    SetWindowIcon(this, services.settings);
    SetHelpContext(this, m_new ? 20010 : 20020);
    KeepEnterInFields(this);

    // Every widget must exist before SetTabOrder, LoadCaptions, Connect and LoadSelection use it;
    // the calibration section starts hidden inside its scroll area and is shown by ToggleExtended.
    QGroupBox* fraProgram = BuildProgramFields();
    QVBoxLayout* buttons = BuildButtons();
    BuildCalSection();
    BuildDivider();
    calScroll = new QScrollArea(this);
    calScroll->setObjectName("calScroll");
    calScroll->setFrameShape(QFrame::NoFrame);
    calScroll->setWidgetResizable(true);
    calScroll->setWidget(calSection);
    calScroll->hide();
    auto* body = new QHBoxLayout;
    body->addWidget(fraProgram);
    body->addLayout(buttons);
    body->addWidget(linDiv);
    // The scroll area takes all spare width in the extended view.
    body->addWidget(calScroll, 1);
    auto* main = new QVBoxLayout(this);
    main->addWidget(NewHeaderBand(this, services.settings, imgHead, imgLogo));
    main->addLayout(body, 1);
    SetTabOrder();
    LoadCaptions(this);
    // Runs after LoadCaptions, so the chart's axis titles are taken from the labels' text at that
    // point.
    picCalLine->SetAxisTitles(m_lblX->text(), m_lblY->text());
    Connect();
    LoadSelection();
}

QGroupBox* frmProgEdit::BuildProgramFields()
{
    auto* fraProgram = new QGroupBox(this);
    fraProgram->setObjectName("fraProgram");
    SetTag(fraProgram, 1075);
    auto* grid = new QGridLayout(fraProgram);
    // Shared by the `add` helper: each call puts a label in column 0 and its field in column 1,
    // then moves down one row.
    int row = 0;
    auto add = [&](int caption, QWidget* field, int tip = 0) {
        auto* l = new QLabel(fraProgram);
        SetTag(l, caption);
        grid->addWidget(l, row, 0);
        grid->addWidget(field, row, 1);
        // Zero means no tooltip; any other value is shown as its number in text form.
        if (tip) field->setToolTip(QString::number(tip));
        ++row;
    };
    auto text = [&](const char* name, const char* initial) {
        auto* e = new QLineEdit(initial, fraProgram);
        e->setObjectName(name);
        return e;
    };
    auto combo = [&](const char* name, const QStringList& entries, const char* initial) {
        auto* c = new QComboBox(fraProgram);
        c->setObjectName(name);
        c->addItems(entries);
        c->setCurrentText(initial);
        return c;
    };
    auto check = [&](const char* name) {
        auto* c = new QCheckBox(fraProgram);
        c->setObjectName(name);
        return c;
    };
    // The values given here are what the fields show when no program is loaded over them.
    add(1076, txtProgNum = text("txtProgNum", "900"), 1200);
    add(1077, txtModel = text("txtModel", "test"), 1195);
    add(1078, cboCuvette = combo("cboCuvette", CuvetteChoices(), "16"));
    add(1079, cboLambda = combo("cboLambda", LambdaChoices(), "436"));
    add(1085, txtFormula = text("txtFormula", "test"), 1196);
    add(1086, txtMeasUnit = text("txtMeasUnit", "mg/l"), 1197);
    add(1238, chkBlankRequired = check("chkBlankRequired"));
    add(1239, chkCalLinePossible = check("chkCalLinePossible"));
    add(1080, txtMRB = text("txtMRB", "0.0"), 1198);
    add(1081, txtMRE = text("txtMRE", "2.0"), 1199);
    add(1084, cboResolution = combo("cboResolution", ResolutionChoices(), "0.01"));
    add(1082, txtE0 = text("txtE0", "0.0"), 1132);
    add(1083, txtSlope = text("txtSlope", "1.0"));
    add(1240, chkCalLineRequired = check("chkCalLineRequired"));
    add(1176, txtUserName = text("txtUserName", ""));
    ShowReadOnly(txtUserName);
    // A user name of the login's 15 characters shows in full.
    txtUserName->setMinimumWidth(txtUserName->fontMetrics().averageCharWidth() * 15 + 12);
    txtModel->setMaxLength(5);
    txtFormula->setMaxLength(9);
    txtMeasUnit->setMaxLength(7);
    // Model: ',' and ';' become '.'; the number fields: ',' becomes '.'; formula and unit also
    // turn a space into '_'.
    Filter(txtModel, ",;", "..");
    for (QLineEdit* e : {txtMRB, txtMRE, txtE0, txtSlope}) Filter(e, ",", ".");
    for (QLineEdit* e : {txtFormula, txtMeasUnit}) Filter(e, ",; ", ".._");
    // Lets eventFilter check the program number whenever this field loses focus.
    txtProgNum->installEventFilter(this);
    return fraProgram;
}

QVBoxLayout* frmProgEdit::BuildButtons()
{
    auto button = [this](const char* name, int caption) { return NewControl<QPushButton>(this, name, caption); };
    cmdClear = button("cmdClear", 1155);
    cmdCancel = button("cmdCancel", 1069);
    cmdSaveDevice = button("cmdSaveDevice", 1104);
    cmdSaveFile = button("cmdSaveFile", 1111);
    cmdExtended = button("cmdExtended", 1117);
    auto* buttons = new QVBoxLayout;
    // The buttons' order from top to bottom; the stretch keeps them together at the top.
    for (QPushButton* b : {cmdClear, cmdCancel, cmdSaveDevice, cmdSaveFile, cmdExtended}) buttons->addWidget(b);
    buttons->addStretch();
    return buttons;
}

// The pairs, the results and the chart, shown in the extended view only.
QWidget* frmProgEdit::BuildCalSection()
{
    // Builds the three frames first, then the grid, and places them in the wide arrangement;
    // ApplyViewSize may rearrange them later.
    calSection = new QWidget(this);
    calSection->setObjectName("calSection");
    m_fraPairs = BuildPairs(calSection);
    m_fraResults = BuildResults(calSection);
    m_fraCalLine = BuildChart(calSection);
    m_calGrid = new QGridLayout(calSection);
    m_calGrid->setContentsMargins(0, 0, 0, 0);
    ArrangeCalSection(false);
    calSection->hide();
    return calSection;
}

QGroupBox* frmProgEdit::BuildPairs(QWidget* section)
{
    auto* fraPairs = new QGroupBox(section);
    fraPairs->setObjectName("fraPairsOfVariates");
    SetTag(fraPairs, 1119);
    auto* pairs = new QGridLayout(fraPairs);
    m_lblX = new QLabel("c [mg/l]", fraPairs);
    m_lblX->setObjectName("lblX");
    pairs->addWidget(m_lblX, 0, 0);
    m_lblY = new QLabel(fraPairs);
    m_lblY->setObjectName("lblY");
    SetTag(m_lblY, 1142);
    pairs->addWidget(m_lblY, 0, 1);
    // Each pair gets an X and a Y field that turn ',' into '.', are tidied on focus loss by
    // eventFilter, and make any computed line invalid as soon as they are edited.
    for (size_t i = 0; i < prog::kPairs; ++i) {
        txtValX[i] = new QLineEdit(fraPairs);
        txtValY[i] = new QLineEdit(fraPairs);
        txtValX[i]->setObjectName(QString("txtValX%1").arg(i));
        txtValY[i]->setObjectName(QString("txtValY%1").arg(i));
        for (QLineEdit* e : {txtValX[i], txtValY[i]}) {
            Filter(e, ",", ".");
            e->installEventFilter(this);
            // Changed pairs no longer make the line computed before: it cannot be taken over.
            connect(e, &QLineEdit::textEdited, this, [this] {
                m_calValid = false;
                cmdTransfer->setEnabled(false);
            });
        }
        pairs->addWidget(txtValX[i], int(i) + 1, 0);
        pairs->addWidget(txtValY[i], int(i) + 1, 1);
    }
    cmdCalCalculate = NewControl<QPushButton>(fraPairs, "cmdCalCalculate", 1121);
    cmdTransfer = NewControl<QPushButton>(fraPairs, "cmdTransfer", 1141);
    cmdTransfer->setEnabled(false);  // until a line has been computed
    pairs->addWidget(cmdCalCalculate, int(prog::kPairs) + 1, 0);
    pairs->addWidget(cmdTransfer, int(prog::kPairs) + 1, 1);
    pairs->setRowStretch(int(prog::kPairs) + 2, 1);  // the rows stay together under their titles
    return fraPairs;
}

QGroupBox* frmProgEdit::BuildResults(QWidget* section)
{
    auto* fraResults = new QGroupBox(section);
    fraResults->setObjectName("fraCalResults");
    SetTag(fraResults, 1122);
    auto* results = new QGridLayout(fraResults);
    // names[i] and texts[i] belong to the same row i; each value label's object name is built from
    // its row's caption text.
    const int names[9] = {1123, 1124, 1125, 1126, 1127, 1128, 1129, 1130, 1131};
    const int texts[9] = {1132, 1133, 1134, 1134, 1135, 1136, 1137, 1138, 1139};
    for (int i = 0; i < 9; ++i) {
        auto* n = new QLabel(fraResults);
        SetTag(n, names[i]);
        auto* d = new QLabel(fraResults);
        SetTag(d, texts[i]);
        lblValues[i] = new QLabel(fraResults);
        lblValues[i]->setObjectName(QString("lbl%1Value").arg(ResQString(names[i])));
        // Wide enough for any figure from the start, so the window does not grow when they come.
        lblValues[i]->setMinimumWidth(lblValues[i]->fontMetrics().horizontalAdvance("-0.000E-00  1/(mg/l)"));
        results->addWidget(n, i, 0);
        results->addWidget(d, i, 1);
        results->addWidget(new QLabel("=", fraResults), i, 2);
        results->addWidget(lblValues[i], i, 3);
    }
    return fraResults;
}

QGroupBox* frmProgEdit::BuildChart(QWidget* section)
{
    auto* fraCalLine = new QGroupBox(section);
    fraCalLine->setObjectName("fraCalLine");
    SetTag(fraCalLine, 1120);
    picCalLine = new CalChart(fraCalLine);
    auto* lineBox = new QVBoxLayout(fraCalLine);
    lineBox->addWidget(picCalLine);
    return fraCalLine;
}

// Between the program and the calibration section, in the extended view.
QFrame* frmProgEdit::BuildDivider()
{
    // Shown only in the extended view, together with the calibration section.
    linDiv = new QFrame(this);
    linDiv->setObjectName("linDiv");
    linDiv->setFrameShape(QFrame::VLine);
    linDiv->setFrameShadow(QFrame::Sunken);
    linDiv->hide();
    return linDiv;
}

// Keyboard order: the buttons, the fields as a program is read, then the calibration section's
// buttons and its pairs, X before Y.
void frmProgEdit::SetTabOrder()
{
    // setTabOrder is chained pairwise below: cmdClear before cmdCancel, cmdCancel before
    // cmdSaveDevice, and so on to the last Y field.
    QList<QWidget*> order = {cmdClear,      cmdCancel,   cmdSaveDevice,      cmdSaveFile,        cmdExtended,
                             txtProgNum,    txtModel,    cboCuvette,         cboLambda,          txtFormula,
                             txtMeasUnit,   chkBlankRequired, chkCalLinePossible, txtMRB,        txtMRE,
                             cboResolution, txtE0,       txtSlope,           chkCalLineRequired, cmdCalCalculate,
                             cmdTransfer};
    for (size_t i = 0; i < prog::kPairs; ++i) order << txtValX[i] << txtValY[i];
    for (int i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
}

void frmProgEdit::Connect()
{
    // Wraps a member slot so that an exception from it is reported instead of leaving the Qt
    // signal dispatch.
    auto guard = [this](void (frmProgEdit::*f)()) {
        return [this, f] {
            try {
                (this->*f)();
            } catch (const std::exception& e) {
                m_services.reporter.Error(e.what());
            }
        };
    };
    connect(cmdSaveDevice, &QPushButton::clicked, this, guard(&frmProgEdit::SaveDevice));
    connect(cmdSaveFile, &QPushButton::clicked, this, guard(&frmProgEdit::SaveFile));
    connect(cmdClear, &QPushButton::clicked, this, guard(&frmProgEdit::Clear));
    // reject is virtual, so this runs frmProgEdit::reject and its question about unsaved changes
    // or an unknown store.
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(cmdExtended, &QPushButton::clicked, this, guard(&frmProgEdit::ToggleExtended));
    connect(cmdTransfer, &QPushButton::clicked, this, guard(&frmProgEdit::Transfer));
    // Recalculate takes an argument, so it cannot go through `guard`; true makes it report why no
    // line could be computed.
    connect(cmdCalCalculate, &QPushButton::clicked, this, [this] {
        try {
            Recalculate(true);
        } catch (const std::exception& e) {
            m_services.reporter.Error(e.what());
        }
    });
    // The question used by SaveFile.
    askSaveName = [this](const QString& proposed) {
        return AskSaveFileName(this, ResQString(1112), ResQString(1113), "csv", proposed);
    };
}

void frmProgEdit::LoadSelection()
{
    const ProgramServices& services = m_services;
    // Without calibration-line support, both calibration-line checkboxes stay disabled for the
    // whole session.
    if (!services.device.SupportsCalLine("")) {
        chkCalLinePossible->setEnabled(false);
        chkCalLineRequired->setEnabled(false);
    }
    std::string no, file;
    bool fromMeter = false;
    // The selected program fills the fields and the pairs; the number field is then set apart from
    // that. A new program gets the meter's next free number, or an empty field with an error. A
    // file program gets the number read from the file. A meter program gets the selected number.
    if (m_console.GetSelProgram(no, file, fromMeter)) LoadProgram(no, file, fromMeter, true);
    if (m_new) {
        std::string free;
        if (!services.usrDefProg.GetFreeProgNumMeter(free)) {
            services.reporter.Error(ResText(1158));
            free.clear();
        }
        txtProgNum->setText(QString::fromStdString(free));
    } else if (!fromMeter) {
        UserProgram p;
        if (!file.empty() && services.usrDefProg.ReadFromFile(p, file)) txtProgNum->setText(QString::fromStdString(p[prog::NO]));
    } else {
        txtProgNum->setText(QString::fromStdString(no));
    }
    txtUserName->setText(QString::fromStdString(services.login.UserName()));
    cmdSaveDevice->setEnabled(services.device.Online());
    // Snapshot taken after every field is filled, so reject compares against the loaded program
    // and not against the built-in defaults.
    m_stored = FieldStates();
    // Called before the window is shown: no frame is counted yet, and the window is not moved.
    ApplyViewSize();
    // The typing starts in the first field; on the first button in the keyboard order a Return
    // would reset the program.
    txtProgNum->setFocus();
}

void frmProgEdit::ArrangeCalSection(bool compact)
{
    // Both arrangements use only rows 0 and 1 and columns 0 and 1, so clearing those stretches
    // removes the previous arrangement fully; column 1 always stretches.
    for (QWidget* w : {static_cast<QWidget*>(m_fraPairs), static_cast<QWidget*>(m_fraResults),
                       static_cast<QWidget*>(m_fraCalLine)})
        m_calGrid->removeWidget(w);
    for (int i = 0; i < 2; ++i) {
        m_calGrid->setRowStretch(i, 0);
        m_calGrid->setColumnStretch(i, 0);
    }
    m_calGrid->setColumnStretch(1, 1);
    if (!compact) {
        // The pairs on the left, the results above the chart on the right.
        m_calGrid->addWidget(m_fraPairs, 0, 0, 2, 1);
        m_calGrid->addWidget(m_fraResults, 0, 1);
        m_calGrid->addWidget(m_fraCalLine, 1, 1);
        m_calGrid->setRowStretch(1, 1);
    } else {
        // Narrower: the chart beside the pairs takes the slack, the results go below both.
        m_calGrid->addWidget(m_fraPairs, 0, 0);
        m_calGrid->addWidget(m_fraCalLine, 0, 1);
        m_calGrid->addWidget(m_fraResults, 1, 0, 1, 2);
        m_calGrid->setRowStretch(0, 1);
    }
}

void frmProgEdit::ApplyViewSize()
{
    // The designed sizes of the two views (in twentieths of a point), never smaller than what
    // the fields need with the user's fonts; but never beyond the screen's available area.
    const int width = m_extended ? 13770 : 6075;
    const int height = m_extended ? 8895 : 6550;
    const QRect available = screen()->availableGeometry();
    // The window manager's frame around the window (nothing before the window is shown).
    const QSize frame = isVisible() ? frameGeometry().size() - size() : QSize(0, 0);
    const QSize room = available.size() - frame;
    // The section's own layout first, so the window's layout sees its new needs at once.
    auto activate = [this] {
        m_calGrid->invalidate();
        m_calGrid->activate();
        calSection->updateGeometry();
        layout()->invalidate();
        layout()->activate();
    };
    // While the section fits, its scroll area asks for all of it, so nothing scrolls.
    // Scrolling, the section keeps its width beside the scroll bar where it can.
    auto arrange = [&](bool compact, bool whole, int width = 0) {
        ArrangeCalSection(compact);
        m_calGrid->invalidate();
        m_calGrid->activate();
        calScroll->setMinimumSize(whole ? calSection->minimumSizeHint() : QSize(width, 0));
        activate();
    };
    // Compares the whole window's minimum size with the room left inside the available area once
    // the frame is taken off.
    auto fits = [&] { return minimumSizeHint().width() <= room.width() && minimumSizeHint().height() <= room.height(); };
    // In the normal view the section is hidden, so only this wide arrangement runs; the extended
    // view tries wide, then compact, then scrolling.
    arrange(false, true);
    if (m_extended && !fits()) {
        arrange(true, true);
        if (!fits()) {
            // Below what the compact arrangement needs: the section scrolls, side by side where
            // the screen is wide enough for that, so that it scrolls in one direction only.
            const int bar = calScroll->verticalScrollBar()->sizeHint().width();
            arrange(false, true);
            const bool compact = minimumSizeHint().width() + bar > room.width();
            arrange(compact, true);
            const int scrolled = calSection->minimumSizeHint().width() + bar;
            const bool wholeWidth = minimumSizeHint().width() + bar <= room.width();
            arrange(compact, false, wholeWidth ? scrolled : 0);
        }
    }
    const QSize designed(width * logicalDpiX() / 1440, height * logicalDpiY() / 1440);
    // The room has the last word: a designed 405x436 with a minimum of 500x400 becomes 500x436,
    // and then it is cut to the room if that is smaller.
    resize(designed.expandedTo(minimumSizeHint()).boundedTo(room));
    if (!isVisible()) return;  // a window about to be shown is placed by the system
    // Grown, the window is moved so that it stays inside the available area.
    QRect placed(pos(), size() + frame);
    placed.moveRight(std::min(placed.right(), available.right()));
    placed.moveBottom(std::min(placed.bottom(), available.bottom()));
    placed.moveLeft(std::max(placed.left(), available.left()));
    placed.moveTop(std::max(placed.top(), available.top()));
    move(placed.topLeft());
}

bool frmProgEdit::eventFilter(QObject* watched, QEvent* event)
{
    // Only losing focus is acted on; every event is still handed to the base filter.
    if (event->type() == QEvent::FocusOut) {
        // An invalid number is warned about and replaced by "900".
        if (watched == txtProgNum) CheckProgNum();
        for (size_t i = 0; i < prog::kPairs; ++i)
            for (QLineEdit* e : {txtValX[i], txtValY[i]})
                if (watched == e) {
                    // A number is written in its shortest form; anything else stays for
                    // "Berechnen" to refuse, so that no typing vanishes.
                    const QString tidy = QString::fromStdString(NormalisedPairText(e->text().toStdString()));
                    if (tidy != e->text()) e->setText(tidy);
                }
    }
    return QDialog::eventFilter(watched, event);
}

bool frmProgEdit::CheckProgNum()
{
    if (ValidProgNum(txtProgNum->text().toStdString())) return true;
    m_services.reporter.Warning(ResText(1114));
    txtProgNum->setText("900");
    return false;
}

bool frmProgEdit::LoadProgram(const std::string& no, const std::string& file, bool fromMeter, bool withPairs)
{
    UserProgram p;
    // A meter program is looked up by number, a file program by path; on failure the fields are
    // left as they were.
    if (fromMeter ? !m_services.usrDefProg.GetProgramMeter(p, no) : !m_services.usrDefProg.ReadFromFile(p, file))
        return false;
    ProgramFields::Show(p);
    // ShowStored passes false, so the pairs and the computed figures stay as the user left them.
    if (withPairs) {
        for (size_t i = 0; i < prog::kPairs; ++i) {
            txtValX[i]->setText(QString::fromStdString(p[prog::PairX(i)]));
            txtValY[i]->setText(QString::fromStdString(p[prog::PairY(i)]));
        }
        // Quiet: a loaded program whose pairs give no line raises no message.
        Recalculate(false);
    }
    return true;
}

bool frmProgEdit::CollectProgram(UserProgram& p) const
{
    ProgramFields::Collect(p);
    for (size_t i = 0; i < prog::kPairs; ++i) {
        p[prog::PairX(i)] = txtValX[i]->text().toStdString();
        p[prog::PairY(i)] = txtValY[i]->text().toStdString();
    }
    // Every element from NO through UNIT must be non-empty; the pairs may stay empty.
    for (size_t i = prog::NO; i <= prog::UNIT; ++i)
        if (p[i].empty()) return false;
    return true;
}

bool frmProgEdit::CollectChecked(UserProgram& p)
{
    // A number loaded from a file has not passed the field's check.
    if (!ValidProgNum(txtProgNum->text().toStdString())) {
        m_services.reporter.Warning(ResText(1114));
        return false;
    }
    // An empty refusal means the program is accepted; fields left empty give the fixed refusal
    // 1159 without checking the rules.
    const std::string refusal =
        CollectProgram(p) ? ProgramRefusal(p, CCalibration(m_services.math, m_services.reporter)) : ResText(1159);
    if (!refusal.empty()) {
        m_services.reporter.Warning(refusal);
        return false;
    }
    return true;
}

void frmProgEdit::SaveDevice()
{
    UserProgram p;
    if (!CollectChecked(p)) return;
    const std::string& no = p[prog::NO];
    // The meter's list is read again before the number is checked. A successful read also lets
    // Settle resolve a store still pending from an earlier attempt.
    if (!m_services.usrDefProg.CacheFollowsMeter()) {
        // After a stopped or failed transfer: whether the number is taken is asked of a list
        // read again, so that an existing program is never stored as a new one unasked.
        const std::optional<MeterResult> read = m_work.Run([&] { return m_services.usrDefProg.Update(); },
                                                           ProgramMeterWork::Failure::UnlessStopped, 1150);
        if (!read || !read->ok) return;
        Settle();
    }
    // Decides between Modify and AddNew, and which question and failure text apply.
    const bool overwrite = m_services.usrDefProg.AlreadyExistsMeter(no);
    if (overwrite) {
        // A new program gets an extra first line in the question, then the overwrite question and
        // the number.
        const std::string q = (m_new ? ResText(1146) + "\r\n" : std::string()) + ResText(1105) + "\r\n(" +
                              ResText(1076) + " " + no + ")";
        // No keeps what the user typed.
        if (m_services.reporter.Question(q, MsgButtons::YesNoDefaultNo) != MsgAnswer::Yes) return;
    }
    // No result means the console is left as it is; any result, even a failed one, asks the
    // console to select this number on the meter side.
    const std::optional<MeterResult> stored = m_work.Run(
        [&] { return overwrite ? m_services.usrDefProg.Modify(p) : m_services.usrDefProg.AddNew(p); },
        ProgramMeterWork::Failure::StoreReadBack, overwrite ? 1106 : 1088, txt::kTransferring);
    if (!stored) return;
    m_console.RequestSelProgram(no, "", true);
    if (!stored->ok) {
        // Stopped, or an answer the meter's programs could not settle: it may hold the program.
        if (m_services.usrDefProg.LastChange() == ChangeOutcome::Unknown) m_uncertain = UncertainStore{p, overwrite};
        if (!stored->Stopped()) return;
        if (m_uncertain)
            ReadBackStopped();
        else  // stopped before the program went out
            m_services.reporter.Warning(ResText(txt::kStoreStoppedNotHeld));
        return;
    }
    // Success reloads the fields from the meter's copy and makes it the new unchanged state.
    m_services.reporter.Information(ResText(1160));
    ShowStored(no);
}

void frmProgEdit::ShowStored(const std::string& no)
{
    // The fields show what the meter keeps under the number.
    if (!LoadProgram(no, "", true, false)) m_services.reporter.Error(ResText(1103));
    // Set again after loading, so the field names the logged-in user.
    txtUserName->setText(QString::fromStdString(m_services.login.UserName()));
    m_stored = FieldStates();
}

bool frmProgEdit::Settle()
{
    // The pending store is taken out and cleared before any check, so each one is settled at most
    // once. It counts as held only when the meter has the number and every meter element matches;
    // only then is an audit entry written, and only when an audit callback is set.
    if (!m_uncertain) return false;
    const UncertainStore store = std::move(*m_uncertain);
    m_uncertain.reset();
    const std::string& no = store.program[prog::NO];
    UserProgram held;
    if (!m_services.usrDefProg.GetProgramMeter(held, no)) return false;
    for (size_t element : prog::kMeterElements)
        if (held[element] != store.program[element]) return false;
    if (m_services.audit)
        m_services.audit(store.overwrite ? AuditAction::ProgramChanged : AuditAction::ProgramStored, no,
                         m_services.device.DeviceName() + " " + m_services.device.SerialNumber());
    return true;
}

void frmProgEdit::ReadBackStopped()
{
    // Taken before Settle clears m_uncertain.
    const std::string no = m_uncertain ? m_uncertain->program[prog::NO] : std::string();
    const std::optional<MeterResult> read = m_work.Run([&] { return m_services.usrDefProg.Update(); },
                                                       ProgramMeterWork::Failure::UnlessStopped, 1150);
    // m_uncertain stays set, so closing the editor asks about it.
    if (!read || !read->ok) {
        // Still not known: said now, and asked about before the editor closes.
        m_services.reporter.Warning(ResText(txt::kStoreStopped));
        return;
    }
    const bool held = Settle();
    m_services.reporter.Warning(ResText(held ? txt::kStoreStoppedButHeld : txt::kStoreStoppedNotHeld));
    if (held) ShowStored(no);
}

void frmProgEdit::SaveFile()
{
    UserProgram p;
    if (!CollectChecked(p)) return;
    QString path =
        askSaveName(QString::fromStdString(ProgramFiles::ProposedPath(m_services.usrDefProg.WorkDir(), p[prog::NO])));
    if (path.isEmpty()) return;
    path = QString::fromStdString(ProgramFiles::WithExtension(path.toStdString()));
    if (!m_services.usrDefProg.SaveToFile(p, path.toStdString()))
        m_services.reporter.Error(ResText(1088));
    else
        m_stored = FieldStates();
    m_console.RequestSelProgram("", QFileInfo(path).fileName().toStdString(), false);
}

QStringList frmProgEdit::FieldStates() const
{
    QStringList states;
    // Every line edit, combo box and checkbox in creation order, including the pairs and the user
    // name; the lists are compared as a whole.
    for (const QLineEdit* e : findChildren<QLineEdit*>()) states << e->text();
    for (const QComboBox* c : findChildren<QComboBox*>()) states << c->currentText();
    for (const QCheckBox* c : findChildren<QCheckBox*>()) states << (c->isChecked() ? "1" : "0");
    return states;
}

void frmProgEdit::reject()
{
    // The meter may hold a store whose outcome is not known, whatever the fields show now.
    if (m_uncertain) {
        // Yes closes at once without the unsaved-changes question; No keeps the editor open.
        if (m_services.reporter.Question(ResText(txt::kCloseStoreUnknown), MsgButtons::YesNoDefaultNo) == MsgAnswer::Yes)
            QDialog::reject();
        return;
    }
    if (FieldStates() != m_stored &&
        m_services.reporter.Question(ResText(txt::kDiscardProgramChanges), MsgButtons::YesNoDefaultNo) != MsgAnswer::Yes)
        return;
    QDialog::reject();
}

void frmProgEdit::Clear()
{
    // Leaves the program number and the pairs as they are.
    for (QLineEdit* e : {txtModel, txtMRB, txtMRE, txtE0, txtSlope, txtFormula, txtMeasUnit}) e->clear();
    txtUserName->setText(QString::fromStdString(m_services.login.UserName()));
    ResetChoices();
}

bool frmProgEdit::Recalculate(bool loud)
{
    // Reset first, so every early return leaves no valid line, transfer disabled and an empty
    // chart.
    m_calValid = false;
    m_a0 = m_a1 = 0;
    cmdTransfer->setEnabled(false);
    picCalLine->Clear();
    std::vector<std::string> xTexts, yTexts;
    for (size_t i = 0; i < prog::kPairs; ++i) {
        xTexts.push_back(txtValX[i]->text().toStdString());
        yTexts.push_back(txtValY[i]->text().toStdString());
    }
    // No stale figures: the results go as soon as the line cannot be computed.
    auto fail = [this] {
        for (QLabel* l : lblValues) l->clear();
        return false;
    };
    std::vector<double> x, y;
    std::string refusal;
    // Refusals are shown only when `loud`; a failed calculation with an empty refusal stays silent
    // even then.
    if (!ReadCalPairs(xTexts, yTexts, x, y, refusal)) {
        if (loud) m_services.reporter.Warning(refusal);
        return fail();
    }
    CalLine line;
    const CCalibration cal(m_services.math, m_services.reporter);
    if (!CalculateLine(cal, x, y, line, refusal)) {
        if (loud && !refusal.empty()) m_services.reporter.Error(refusal);
        return fail();
    }
    const std::array<std::string, 9> texts = CalFigureTexts(line, "mg/l");
    for (int i = 0; i < 9; ++i) lblValues[i]->setText(QString::fromStdString(texts[i]));
    m_calValid = true;
    cmdTransfer->setEnabled(true);
    m_a0 = line.a0;
    m_a1 = line.a1;
    // If only the chart fails, the line stays valid and can still be transferred; the result is
    // false anyway.
    if (!picCalLine->SetData(x, y, line.a0, line.a1)) {
        if (loud) m_services.reporter.Error(ResText(1145));
        return false;
    }
    return true;
}

void frmProgEdit::Transfer()
{
    // Intercept a0 goes to E0, slope a1 to the slope field.
    if (!m_calValid) return;
    txtE0->setText(QString::fromStdString(CalTransferText(m_a0)));
    txtSlope->setText(QString::fromStdString(CalTransferText(m_a1)));
}

void frmProgEdit::ToggleExtended()
{
    // In the extended view E0 and the slope are read-only, the button caption and help context
    // change, and the window is fitted again, moved inside the screen when already shown.
    m_extended = !m_extended;
    calScroll->setVisible(m_extended);
    calSection->setVisible(m_extended);
    linDiv->setVisible(m_extended);
    // In the extended view E0 and the slope come from the calibration line.
    txtE0->setReadOnly(m_extended);
    txtSlope->setReadOnly(m_extended);
    cmdExtended->setText(ResQString(m_extended ? 1214 : 1117));
    SetHelpContext(this, m_extended ? 20030 : (m_new ? 20010 : 20020));
    ApplyViewSize();
}

}  // namespace kelvra
