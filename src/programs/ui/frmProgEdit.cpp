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
#include <QVBoxLayout>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string_view>

#include "app/Services.h"
#include "app/ui/Dialogs.h"
#include "app/ui/FileDialogs.h"
#include "app/ui/LoadCaptions.h"
#include "app/ui/MainFrame.h"
#include "core/StringTable.h"
#include "programs/CCalibration.h"
#include "programs/ui/CalChart.h"
#include "programs/ui/ProgramChecks.h"
#include "programs/ui/ProgramMeterWork.h"
#include "programs/ui/frmProgConsole.h"

namespace kelvra {

namespace {

// Replaces characters of what the user typed or pasted, keeping the cursor where it was.
void Filter(QLineEdit* e, const QString& from, const QString& to)
{
    QObject::connect(e, &QLineEdit::textEdited, e, [e, from, to](const QString& text) {
        QString t = text;
        for (int i = 0; i < from.size(); ++i) t.replace(from[i], to[i]);
        if (t == text) return;
        const int cursor = e->cursorPosition();
        e->setText(t);
        e->setCursorPosition(cursor);
    });
}


// A number from the leading numeric part of a text, with "." as decimal point (0 when none).
double Leading(const QString& text)
{
    const std::string t = text.toStdString();
    return std::strtod(t.c_str(), nullptr);
}

QString Sci(double v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3E", v);
    return QString::fromLatin1(buf).replace(',', '.');
}

// Plain decimal text, shortest that gives the value back; never an exponent.
QString Plain(double v) { return QString::number(v, 'f', QLocale::FloatingPointShortest); }

}  // namespace

frmProgEdit::frmProgEdit(MainFrame& frame, Services& services, frmProgConsole& console)
    : QDialog(&console), m_services(services), m_console(console), m_work(frame, *this, services)
{
    setObjectName("frmProgEdit");
    m_new = console.NewProgramPressed();
    SetTag(this, m_new ? 1074 : 1162);
    SetWindowIcon(this, services.settings);
    SetHelpContext(this, m_new ? 20010 : 20020);
    KeepEnterInFields(this);

    auto* fraProgram = new QGroupBox(this);
    fraProgram->setObjectName("fraProgram");
    SetTag(fraProgram, 1075);
    auto* grid = new QGridLayout(fraProgram);
    int row = 0;
    auto add = [&](int caption, QWidget* field, int tip = 0) {
        auto* l = new QLabel(fraProgram);
        SetTag(l, caption);
        grid->addWidget(l, row, 0);
        grid->addWidget(field, row, 1);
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
    txtUserName->setEnabled(false);
    // A user name of the login's 15 characters shows in full.
    txtUserName->setMinimumWidth(txtUserName->fontMetrics().averageCharWidth() * 15 + 12);
    txtModel->setMaxLength(5);
    txtFormula->setMaxLength(9);
    txtMeasUnit->setMaxLength(7);
    Filter(txtModel, ",;", "..");
    for (QLineEdit* e : {txtMRB, txtMRE, txtE0, txtSlope}) Filter(e, ",", ".");
    for (QLineEdit* e : {txtFormula, txtMeasUnit}) Filter(e, ",; ", ".._");
    txtProgNum->installEventFilter(this);

    cmdClear = new QPushButton(this);
    cmdClear->setObjectName("cmdClear");
    SetTag(cmdClear, 1155);
    cmdCancel = new QPushButton(this);
    cmdCancel->setObjectName("cmdCancel");
    SetTag(cmdCancel, 1069);
    cmdSaveDevice = new QPushButton(this);
    cmdSaveDevice->setObjectName("cmdSaveDevice");
    SetTag(cmdSaveDevice, 1104);
    cmdSaveFile = new QPushButton(this);
    cmdSaveFile->setObjectName("cmdSaveFile");
    SetTag(cmdSaveFile, 1111);
    cmdExtended = new QPushButton(this);
    cmdExtended->setObjectName("cmdExtended");
    SetTag(cmdExtended, 1117);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {cmdClear, cmdCancel, cmdSaveDevice, cmdSaveFile, cmdExtended}) buttons->addWidget(b);
    buttons->addStretch();

    calSection = new QWidget(this);
    calSection->setObjectName("calSection");
    auto* fraPairs = new QGroupBox(calSection);
    fraPairs->setObjectName("fraPairsOfVariates");
    SetTag(fraPairs, 1119);
    auto* pairs = new QGridLayout(fraPairs);
    auto* lblX = new QLabel("c [mg/l]", fraPairs);
    lblX->setObjectName("lblX");
    pairs->addWidget(lblX, 0, 0);
    auto* lblY = new QLabel(fraPairs);
    lblY->setObjectName("lblY");
    SetTag(lblY, 1142);
    pairs->addWidget(lblY, 0, 1);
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
    cmdCalCalculate = new QPushButton(fraPairs);
    cmdCalCalculate->setObjectName("cmdCalCalculate");
    SetTag(cmdCalCalculate, 1121);
    cmdTransfer = new QPushButton(fraPairs);
    cmdTransfer->setObjectName("cmdTransfer");
    SetTag(cmdTransfer, 1141);
    cmdTransfer->setEnabled(false);  // until a line has been computed
    pairs->addWidget(cmdCalCalculate, int(prog::kPairs) + 1, 0);
    pairs->addWidget(cmdTransfer, int(prog::kPairs) + 1, 1);
    pairs->setRowStretch(int(prog::kPairs) + 2, 1);  // the rows stay together under their titles

    auto* fraResults = new QGroupBox(calSection);
    fraResults->setObjectName("fraCalResults");
    SetTag(fraResults, 1122);
    auto* results = new QGridLayout(fraResults);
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
    auto* fraCalLine = new QGroupBox(calSection);
    fraCalLine->setObjectName("fraCalLine");
    SetTag(fraCalLine, 1120);
    picCalLine = new CalChart(fraCalLine);
    auto* lineBox = new QVBoxLayout(fraCalLine);
    lineBox->addWidget(picCalLine);
    auto* right = new QVBoxLayout;
    right->addWidget(fraResults);
    right->addWidget(fraCalLine, 1);
    auto* cal = new QHBoxLayout(calSection);
    cal->setContentsMargins(0, 0, 0, 0);
    cal->addWidget(fraPairs);
    cal->addLayout(right, 1);
    calSection->hide();

    linDiv = new QFrame(this);
    linDiv->setObjectName("linDiv");
    linDiv->setFrameShape(QFrame::VLine);
    linDiv->setFrameShadow(QFrame::Sunken);
    linDiv->hide();
    auto* body = new QHBoxLayout;
    body->addWidget(fraProgram);
    body->addLayout(buttons);
    body->addWidget(linDiv);
    body->addWidget(calSection, 1);
    auto* main = new QVBoxLayout(this);
    main->addWidget(NewHeaderBand(this, services.settings, imgHead, imgLogo));
    main->addLayout(body, 1);
    // Keyboard order: the buttons, the fields as a program is read, then the calibration
    // section's buttons and its pairs, X before Y.
    QList<QWidget*> order = {cmdClear,      cmdCancel,   cmdSaveDevice,      cmdSaveFile,        cmdExtended,
                             txtProgNum,    txtModel,    cboCuvette,         cboLambda,          txtFormula,
                             txtMeasUnit,   chkBlankRequired, chkCalLinePossible, txtMRB,        txtMRE,
                             cboResolution, txtE0,       txtSlope,           chkCalLineRequired, cmdCalCalculate,
                             cmdTransfer};
    for (size_t i = 0; i < prog::kPairs; ++i) order << txtValX[i] << txtValY[i];
    for (int i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
    LoadCaptions(this);
    picCalLine->SetAxisTitles(lblX->text(), lblY->text());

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
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(cmdExtended, &QPushButton::clicked, this, guard(&frmProgEdit::ToggleExtended));
    connect(cmdTransfer, &QPushButton::clicked, this, guard(&frmProgEdit::Transfer));
    connect(cmdCalCalculate, &QPushButton::clicked, this, [this] {
        try {
            Recalculate(true);
        } catch (const std::exception& e) {
            m_services.reporter.Error(e.what());
        }
    });
    askSaveName = [this](const QString& proposed) {
        return AskSaveFileName(this, ResQString(1112), ResQString(1113), "csv", proposed);
    };

    if (!services.device.SupportsCalLine("")) {
        chkCalLinePossible->setEnabled(false);
        chkCalLineRequired->setEnabled(false);
    }
    std::string no, file;
    bool fromMeter = false;
    if (console.GetSelProgram(no, file, fromMeter)) LoadProgram(no, file, fromMeter, true);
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
    ApplyViewSize();
    // The typing starts in the first field; on the first button in the keyboard order a Return
    // would reset the program.
    txtProgNum->setFocus();
}

void frmProgEdit::ApplyViewSize()
{
    // The designed sizes of the two views (in twentieths of a point), never smaller than what
    // the fields need with the user's fonts.
    const int width = m_extended ? 13770 : 6075;
    const int height = m_extended ? 8895 : 6550;
    layout()->invalidate();
    layout()->activate();
    const QSize designed(width * logicalDpiX() / 1440, height * logicalDpiY() / 1440);
    resize(designed.expandedTo(minimumSizeHint()));
}

bool frmProgEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut) {
        if (watched == txtProgNum) CheckProgNum();
        for (size_t i = 0; i < prog::kPairs; ++i)
            for (QLineEdit* e : {txtValX[i], txtValY[i]})
                if (watched == e) {
                    // A number is written in its shortest form, anything else is dropped.
                    bool number = false;
                    e->text().toDouble(&number);
                    e->setText(number ? Plain(Leading(e->text())) : QString());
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
    if (fromMeter ? !m_services.usrDefProg.GetProgramMeter(p, no) : !m_services.usrDefProg.ReadFromFile(p, file))
        return false;
    ProgramFields::Show(p);
    if (withPairs) {
        for (size_t i = 0; i < prog::kPairs; ++i) {
            txtValX[i]->setText(QString::fromStdString(p[prog::PairX(i)]));
            txtValY[i]->setText(QString::fromStdString(p[prog::PairY(i)]));
        }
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
    const int refusal = CollectProgram(p) ? MeterRefusal(p) : 1159;
    if (refusal) {
        m_services.reporter.Warning(ResText(refusal));
        return false;
    }
    const CCalibration cal(m_services.math, m_services.reporter);
    if (!cal.CheckMeasRange(std::stof(p[prog::MRB]), std::stof(p[prog::MRE]), std::stof(p[prog::E0]),
                            std::stof(p[prog::SLOPE]))) {
        m_services.reporter.Warning(ResText(1212) + "\r\n" + ResText(1213));
        return false;
    }
    return true;
}

void frmProgEdit::SaveDevice()
{
    UserProgram p;
    if (!CollectChecked(p)) return;
    const std::string& no = p[prog::NO];
    bool ok = false;
    if (!m_services.usrDefProg.CacheFollowsMeter()) {
        // After a stopped or failed transfer: whether the number is taken is asked of a list
        // read again, so that an existing program is never stored as a new one unasked.
        bool read = false;
        if (!m_work.Run([&] { return read = m_services.usrDefProg.Update(); })) return;
        if (!read) {
            m_work.ReportReadFailure();
            return;
        }
    }
    if (m_services.usrDefProg.AlreadyExistsMeter(no)) {
        const std::string q = (m_new ? ResText(1146) + "\r\n" : std::string()) + ResText(1105) + "\r\n(" +
                              ResText(1076) + " " + no + ")";
        // No keeps what the user typed.
        if (m_services.reporter.Question(q, MsgButtons::YesNoDefaultNo) != MsgAnswer::Yes) return;
        if (!m_work.Run([&] { return ok = m_services.usrDefProg.Modify(p); }, txt::kTransferring)) return;
        m_console.RequestSelProgram(no, "", true);
        if (!ok) {
            m_work.ReportStoreFailure(1106);
            return;
        }
    } else {
        if (!m_work.Run([&] { return ok = m_services.usrDefProg.AddNew(p); }, txt::kTransferring)) return;
        m_console.RequestSelProgram(no, "", true);
        if (!ok) {
            m_work.ReportStoreFailure(1088);
            return;
        }
    }
    m_services.reporter.Information(ResText(1160));
    // The fields show what the meter keeps under the number.
    if (!LoadProgram(no, "", true, false)) m_services.reporter.Error(ResText(1103));
    txtUserName->setText(QString::fromStdString(m_services.login.UserName()));
}

void frmProgEdit::SaveFile()
{
    UserProgram p;
    if (!CollectChecked(p)) return;
    const QString dir = QString::fromStdString(m_services.usrDefProg.WorkDir());
    const QString name = "PROG " + QString::fromStdString(p[prog::NO]);
    QString path = askSaveName(QFileInfo(dir).isDir() ? QDir(dir).filePath(name) : name);
    if (path.isEmpty()) return;
    // Only ".csv" files are listed by the console.
    if (!path.endsWith(".csv", Qt::CaseInsensitive)) path += ".csv";
    if (!m_services.usrDefProg.SaveToFile(p, path.toStdString())) m_services.reporter.Error(ResText(1088));
    m_console.RequestSelProgram("", QFileInfo(path).fileName().toStdString(), false);
}

void frmProgEdit::Clear()
{
    for (QLineEdit* e : {txtModel, txtMRB, txtMRE, txtE0, txtSlope, txtFormula, txtMeasUnit}) e->clear();
    txtUserName->setText(QString::fromStdString(m_services.login.UserName()));
    ResetChoices();
}

bool frmProgEdit::Recalculate(bool loud)
{
    m_calValid = false;
    m_a0 = m_a1 = 0;
    cmdTransfer->setEnabled(false);
    picCalLine->Clear();
    std::vector<double> x, y;
    for (size_t i = 0; i < prog::kPairs; ++i) {
        if (txtValX[i]->text().isEmpty() || txtValY[i]->text().isEmpty()) break;
        x.push_back(Leading(txtValX[i]->text()));
        y.push_back(Leading(txtValY[i]->text()));
    }
    // No stale figures: the results go as soon as the line cannot be computed.
    auto fail = [this] {
        for (QLabel* l : lblValues) l->clear();
        return false;
    };
    if (x.size() < 3) {
        if (loud) m_services.reporter.Warning(ResText(1143));
        return fail();
    }
    double a0, a1, ym, xm, sx0, vx0, xn, xb;
    const CCalibration cal(m_services.math, m_services.reporter);
    if (!cal.Calculate(a0, a1, ym, xm, sx0, vx0, xn, xb, x, y, static_cast<int16_t>(x.size()))) {
        if (loud) m_services.reporter.Error(ResText(1144));
        return fail();
    }
    char vx[32];
    std::snprintf(vx, sizeof vx, "%.1f", vx0);
    if (std::string_view(vx) == "-0.0") std::snprintf(vx, sizeof vx, "0.0");  // rounding noise has no sign
    const QString texts[9] = {Sci(a0), Sci(a1) + "  1/(mg/l)", Sci(ym), Sci(xm) + "  mg/l", QString::number(x.size()),
                              Sci(sx0) + "  mg/l", QString::fromLatin1(vx).replace(',', '.') + "  %",
                              Sci(xn) + "  mg/l", Sci(xb) + "  mg/l"};
    for (int i = 0; i < 9; ++i) lblValues[i]->setText(texts[i]);
    m_calValid = true;
    cmdTransfer->setEnabled(true);
    m_a0 = a0;
    m_a1 = a1;
    if (!picCalLine->SetData(x, y, a0, a1)) {
        if (loud) m_services.reporter.Error(ResText(1145));
        return false;
    }
    return true;
}

void frmProgEdit::Transfer()
{
    if (!m_calValid) return;
    // Four significant digits, as plain decimals with a point.
    txtE0->setText(Plain(std::strtod(Sci(m_a0).toStdString().c_str(), nullptr)));
    txtSlope->setText(Plain(std::strtod(Sci(m_a1).toStdString().c_str(), nullptr)));
}

void frmProgEdit::ToggleExtended()
{
    m_extended = !m_extended;
    calSection->setVisible(m_extended);
    linDiv->setVisible(m_extended);
    txtE0->setEnabled(!m_extended);
    txtSlope->setEnabled(!m_extended);
    cmdExtended->setText(ResQString(m_extended ? 1214 : 1117));
    SetHelpContext(this, m_extended ? 20030 : (m_new ? 20010 : 20020));
    ApplyViewSize();
}

}  // namespace kelvra
