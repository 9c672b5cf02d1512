// The archive's windows on a seeded SQLite archive, driven as a user drives them: filters and
// their counts, a date range typed the wrong way round, a record's origin, the trend of one
// parameter with its limits and picture, the calibration history, the audit trail, the due
// calibration in the main window's status bar, and an archive that cannot be opened.
#include <QComboBox>
#include <QDir>
#include <QTimer>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

#include "app/WindowServices.h"
#include "app/frmMain.h"
#include "archive/ui/ArchiveRecordModel.h"
#include "archive/ui/frmArchive.h"
#include "archive/ui/frmAuditTrail.h"
#include "archive/ui/frmCalHistory.h"
#include "archive/ui/frmTrend.h"
#include "core/EventPump.h"
#include "core/StringTable.h"
#include "ui/LoadCaptions.h"
#include "support/Child.h"
#include "support/Drive.h"
#include "support/OrdinaryUser.h"
#include "support/TestEnvironment.h"
#include "ui/TrendChart.h"

using namespace kelvra;

namespace {

// 300 records of meter A-1001 (programs 901 and 910 by turns, a record an hour from 1 March
// 2024 on, record 1, 11, 21, ... "<0.02" and invalid) and 20 of B-2002 in another unit.
void Seed(Services& s)
{
    std::string error;
    archive::Archive* a = s.OpenArchive(error);
    QVERIFY2(a, error.c_str());
    MeasurementDataSet d{"R-7100", "A-1001", "Lab", {2024, 4, 3, 10, 0, 0}, "\r\n"};
    for (int i = 1; i <= 300; ++i) {
        const int day = 1 + (i - 1) / 24, hour = (i - 1) % 24;
        const QString date = QString("%1.03.2024").arg(day, 2, 10, QChar('0'));
        const QString time = QString("%1:00:00").arg(hour, 2, 10, QChar('0'));
        const bool bound = i % 10 == 1;
        const QString value = bound ? "<0.02" : QString("0.%1").arg(100 + i);
        d.strMVals += QString("%1;%2;%3;S%4;%5;AR;1:1;%6;mg/l;%7;;;\r\n")
                          .arg(i).arg(date, time).arg(i % 7).arg(i % 2 ? "901;Fe" : "910;NO3-N", value, bound ? "UR" : "OK")
                          .toStdString();
    }
    d.strMVals += "!\r\n>";
    archive::Origin who{"Meier", "LABOR-3", "2024-04-03T10:00:00", "meter", "1.20", AuditAction::Import};
    QVERIFY(a->AddDataSet(d, who).ok);
    MeasurementDataSet other{"R-7100", "B-2002", "Lab", {2024, 4, 3, 10, 0, 0}, "\r\n"};
    for (int i = 1; i <= 20; ++i)
        other.strMVals += QString("%1;10.03.2024;10:%2:00;X;910;NO3-N;AR;1:1;%3;mg/l NO3;OK;;;\r\n")
                              .arg(i).arg(i, 2, 10, QChar('0')).arg(i * 2).toStdString();
    other.strMVals += "!\r\n>";
    QVERIFY(a->AddDataSet(other, who).ok);
}

CalProtocolRecord PhProtocol(const std::string& serial, const QDate& day, const std::string& interval, const std::string& slope)
{
    CalProtocolRecord p;
    p.fValid = true;
    p.strMeter = "R-7100";
    p.strSerNo = serial;
    p.kind = ProtocolKind::PH;
    p.strYear = std::to_string(day.year()), p.strMonth = std::to_string(day.month()), p.strDay = std::to_string(day.day());
    p.strHour = "8", p.strMin = "0", p.strSec = "0";
    p.strCalInterval_d = interval;
    p.strCalMode = "DIN";
    p.nNumCalPoints = 2;
    p.strSlope = slope;
    p.strAsy = "-2";
    p.strSensQuality = "+++";
    p.strPH = {"4.01", "7.00", ""};
    return p;
}

struct Bench {
    Bench() : services(t.env) { Seed(services); }
    void Filter(const char* field, const QString& text) { test::Field(*window, field)->setText(text); }
    QString Count() { return test::Label(*window, "lblCount")->text(); }
    void Search() { QTest::mouseClick(test::Button(*window, "cmdSearch"), Qt::LeftButton); }

    test::TestEnvironment t;
    Services services;
    std::unique_ptr<frmArchive> window = std::make_unique<frmArchive>(ForArchive(services), nullptr);
};

}  // namespace

class frmArchiveTest : public QObject {
    Q_OBJECT

private slots:
    void filtersGiveTheRightCounts()
    {
        Bench b;
        QVERIFY(b.window->Open());
        QCOMPARE(b.window->Records().Count(), int64_t{320});
        QCOMPARE(b.Count(), QString("320 Datensätze"));
        const struct {
            const char* field;
            QString text;
            QString count;
        } cases[] = {
            {"txtProgram", "910", "170 Datensätze"},  // 150 of A-1001, 20 of B-2002
            {"txtFrom", "2.3.2024", "158 Datensätze"},  // 138 from record 25 on, and B-2002's
            {"txtTo", "2024-03-02", "12 Datensätze"},   // the whole of 2 March
            {"txtText", "mg/l no3", "0 Datensätze"},   // no such record on 2 March
        };
        for (const auto& c : cases) {
            b.Filter(c.field, c.text);
            b.Search();
            if (c.count.startsWith("0 ")) QCOMPARE(b.Count(), QString("Keine Datensätze entsprechen dem Filter."));
            else QCOMPARE(b.Count(), c.count);
        }
        // Only the invalid ones, of all days and both programs.
        for (const char* field : {"txtProgram", "txtFrom", "txtTo", "txtText"}) b.Filter(field, "");
        test::Child<QComboBox>(*b.window, "cboValidity")->setCurrentIndex(2);
        b.Search();
        QCOMPARE(b.Count(), QString("30 Datensätze"));
        // The meter chosen from the list.
        auto* meter = test::Child<QComboBox>(*b.window, "cboMeter");
        meter->setCurrentIndex(meter->findText("B-2002 (R-7100)"));
        test::Child<QComboBox>(*b.window, "cboValidity")->setCurrentIndex(0);
        b.Search();
        QCOMPARE(b.Count(), QString("20 Datensätze"));
        // The grid shows the values as sent, and a page beyond the first on demand.
        meter->setCurrentIndex(0);
        b.Search();
        const ArchiveRecordModel& m = b.window->Records();
        QCOMPARE(m.rowCount(), 320);
        QCOMPARE(m.data(m.index(0, 7), Qt::DisplayRole).toString(), QString("<0.02"));
        QCOMPARE(m.data(m.index(2, 7), Qt::DisplayRole).toString(), QString("0.103"));
        QVERIFY(m.RecordAt(ArchiveRecordModel::kPageSize + 5));
    }

    // "bis" before "von" is refused where it is typed, and the search waits until it is mended.
    void aDateRangeTheWrongWayRoundIsRefusedWhereTyped()
    {
        Bench b;
        QVERIFY(b.window->Open());
        b.window->show();
        QTest::keyClicks(test::Field(*b.window, "txtFrom"), "10.03.2024");
        QTest::keyClicks(test::Field(*b.window, "txtTo"), "01.03.2024");
        QVERIFY(test::Label(*b.window, "lblDateProblem")->isVisible());
        QCOMPARE(test::Label(*b.window, "lblDateProblem")->text(), QString("„bis“ liegt vor „von“."));
        QVERIFY(!test::Button(*b.window, "cmdSearch")->isEnabled());
        test::Field(*b.window, "txtTo")->setText("31.03.2024");
        QVERIFY(!test::Label(*b.window, "lblDateProblem")->isVisible());
        QVERIFY(test::Button(*b.window, "cmdSearch")->isEnabled());
        test::Field(*b.window, "txtFrom")->setText("März");
        QVERIFY(!test::Button(*b.window, "cmdSearch")->isEnabled());
    }

    void aRecordsOriginNamesItsImport()
    {
        Bench b;
        QVERIFY(b.window->Open());
        QTest::mouseClick(test::Button(*b.window, "cmdOrigin"), Qt::LeftButton);
        QCOMPARE(b.t.reporter.boxes.size(), size_t{1});
        const std::string& text = b.t.reporter.boxes[0].text;
        for (const char* part : {"2024-04-03T10:00:00", "Meier", "LABOR-3", "R-7100 A-1001", "300 Datensätze, davon 300 neu"})
            QVERIFY2(text.find(part) != std::string::npos, text.c_str());
    }

    // The trend of program 901: its 120 numbers in time order, the 30 "<0.02" said under the
    // chart, the limits marking the right points and kept for the parameter, and the picture.
    void theTrendHoldsTheFilteredPointsAndItsLimits()
    {
        Bench b;
        QVERIFY(b.window->Open());
        b.Filter("txtProgram", "901");
        b.Search();
        bool checked = false;
        test::WhenModal([&](QWidget* w) {
            auto* trend = qobject_cast<frmTrend*>(w);
            QVERIFY(trend);
            const TrendChart& chart = trend->Chart();
            QCOMPARE(chart.Count(), size_t{120});
            QCOMPARE(chart.First()->value, 0.103);
            QCOMPARE(chart.Last()->value, 0.399);
            QCOMPARE(chart.Unit(), QString("mg/l"));
            QVERIFY2(chart.Note().contains("30 Werte wie „<0.02“"), qPrintable(chart.Note()));
            // Below 0.12: 0.103 ... 0.119 of the odd records but 11; above 0.39: 0.393 ... 0.399.
            test::Field(*trend, "txtLower")->setText("0,12");
            test::Field(*trend, "txtUpper")->setText("0.39");
            trend->ApplyLimits();
            size_t below = 0, above = 0;
            for (const TrendPoint& p : chart.Points()) below += p.value < 0.12, above += p.value > 0.39;
            QCOMPARE(chart.OutsideLimits().size(), below + above);
            QCOMPARE(below, size_t{8});
            QCOMPARE(above, size_t{4});
            QCOMPARE(test::Label(*trend, "lblOutside")->text(), QString("12 von 120 Werten außerhalb der Grenzen"));
            const QString png = b.t.Path("trend.png");
            std::string error;
            QVERIFY2(chart.SavePng(png, QSize(640, 400), error), error.c_str());
            QCOMPARE(QImage(png).size(), QSize(640, 400));
            checked = true;
            trend->reject();
        });
        QTest::mouseClick(test::Button(*b.window, "cmdTrend"), Qt::LeftButton);
        QVERIFY(checked);
        QCOMPARE(b.t.Stored("TrendLimits/901.Lower"), QString("0,12"));
        // Mixed units: the unit most values have is drawn, the others are said.
        b.Filter("txtProgram", "910");
        b.Search();
        checked = false;
        test::WhenModal([&](QWidget* w) {
            auto* trend = qobject_cast<frmTrend*>(w);
            QVERIFY(trend);
            QCOMPARE(trend->Chart().Unit(), QString("mg/l"));
            QVERIFY2(trend->Chart().Note().contains("20 Werte in mg/l NO3"), qPrintable(trend->Chart().Note()));
            checked = true;
            trend->reject();
        });
        QTest::mouseClick(test::Button(*b.window, "cmdTrend"), Qt::LeftButton);
        QVERIFY(checked);
    }

    void theCalibrationHistoryListsAMetersProtocols()
    {
        Bench b;
        std::string error;
        archive::Archive* a = b.services.OpenArchive(error);
        archive::Origin who{"Meier", "LABOR-3", "2024-04-03T10:00:00", "meter", "", AuditAction::ProtocolRead};
        QVERIFY(a->AddProtocol(PhProtocol("A-1001", QDate(2024, 3, 1), "7", "-58.6"), who).ok);
        QVERIFY(a->AddProtocol(PhProtocol("A-1001", QDate(2024, 3, 8), "7", "-57.1"), who).ok);
        frmCalHistory history(ForArchive(b.services), *a, nullptr);
        QVERIFY(history.Open("A-1001"));
        auto* grid = test::Child<QTableWidget>(history, "grdProtocols");
        QCOMPARE(grid->rowCount(), 2);
        QCOMPARE(grid->item(1, 4)->text(), QString("-57.1"));
        // Per cent of -59.16, with the user's decimal separator.
        QCOMPARE(grid->item(1, 5)->text(), QString("96") + QChar(b.t.env.dateTimes->DecimalSeparator()) + "5");
        QCOMPARE(history.SlopeChart().Count(), size_t{2});
        QCOMPARE(history.SlopeChart().Last()->value, -57.1);
    }

    void theAuditTrailIsFiltered()
    {
        Bench b;
        b.services.Audit(AuditAction::Export, "/tmp/a.xls", "A-1001");
        std::string error;
        frmAuditTrail trail(ForArchive(b.services), *b.services.OpenArchive(error), nullptr);
        QVERIFY(trail.Open());
        QCOMPARE(trail.Shown().size(), size_t{3});  // two imports and the export
        auto* action = test::Child<QComboBox>(trail, "cboAction");
        action->setCurrentIndex(action->findData("export"));
        QTest::mouseClick(test::Button(trail, "cmdSearch"), Qt::LeftButton);
        QCOMPARE(trail.Shown().size(), size_t{1});
        QCOMPARE(test::Label(trail, "lblCount")->text(), QString("1 Einträge"));
        test::Field(trail, "txtUser")->setText("Niemand");
        QTest::mouseClick(test::Button(trail, "cmdSearch"), Qt::LeftButton);
        QCOMPARE(test::Label(trail, "lblCount")->text(), QString("Keine Einträge entsprechen dem Filter."));
    }

    // The status bar names a due pH calibration of the meter recognised, and nothing for a
    // meter calibrated within its interval.
    void theStatusBarSaysWhenACalibrationIsDue()
    {
        test::TestEnvironment t;
        frmMain main(t.env);
        std::string error;
        archive::Archive* a = main.GetServices().OpenArchive(error);
        QVERIFY2(a, error.c_str());
        archive::Origin who{"Meier", "LABOR-3", "2024-04-03T10:00:00", "meter", "", AuditAction::ProtocolRead};
        const QDate today = QDate::currentDate();
        QVERIFY(a->AddProtocol(PhProtocol("OLD-1", today.addDays(-12), "7", "-58.6"), who).ok);
        QVERIFY(a->AddProtocol(PhProtocol("NEW-2", today.addDays(-2), "7", "-58.6"), who).ok);
        main.SetStatusBarDevice("R-7100", "OLD-1");
        auto* due = test::Label(main, "sbDue");
        QVERIFY(!due->isHidden());
        QCOMPARE(due->text().trimmed(), QString("pH-Kalibrierung seit 5 Tagen fällig"));
        main.SetStatusBarDevice("R-7100", "NEW-2");
        QVERIFY(due->isHidden());
    }

    // An archive that cannot be opened: one message, and the window stays closed.
    // An archive in a write-protected folder is shown and searched as any other.
    void aWriteProtectedArchiveIsShown()
    {
        test::TestEnvironment t;
        {
            Services seeding(t.env);
            Seed(seeding);
        }
        const QString folder = QFileInfo(t.ArchivePath()).absolutePath();
        const QFile::Permissions readable = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther | QFile::ExeOwner |
                                            QFile::ExeGroup | QFile::ExeOther;
        // The ordinary account reaches the test's folder, may write the file but not its folder.
        QFile::setPermissions(t.Path(""), readable | QFile::WriteOwner);
        QFile::setPermissions(t.ArchivePath(), readable | QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther);
        QFile::setPermissions(folder, readable);
        {
            test::AsOrdinaryUser user;
            QVERIFY2(user.Ok(), "no ordinary account to take the rights of");
            Services services(t.env);
            frmArchive window(ForArchive(services), nullptr);
            QVERIFY(window.Open());
            QCOMPARE(test::Label(window, "lblCount")->text(), QString("320 Datensätze"));
            test::Field(window, "txtProgram")->setText("910");
            QTest::mouseClick(test::Button(window, "cmdSearch"), Qt::LeftButton);
            QCOMPARE(test::Label(window, "lblCount")->text(), QString("170 Datensätze"));
        }
        QFile::setPermissions(folder, readable | QFile::WriteOwner);
        QCOMPARE(t.reporter.boxes.size(), size_t{0});
    }

    // Wherever the grid jumps (the end, the start, the middle, next to a page it holds), its rows
    // are the archive's records in their order.
    void theGridsPagesFollowTheArchivesOrderWhereverItJumps()
    {
        Bench b;
        std::string error;
        archive::Archive* a = b.services.OpenArchive(error);
        QVERIFY(a);
        MeasurementDataSet more{"R-7100", "C-3003", "Lab", {2024, 4, 3, 10, 0, 0}, "\r\n"};
        for (int i = 1; i <= 2000; ++i)
            more.strMVals += QString("%1;%2.03.2024;11:00:00;Z;901;Fe;AR;1:1;0.5;mg/l;OK;;;\r\n")
                                 .arg(i).arg(1 + i % 28, 2, 10, QChar('0')).toStdString();
        more.strMVals += "!\r\n>";
        QVERIFY(a->AddDataSet(more, {"Meier", "LABOR-3", "2024-04-03T10:00:00", "meter", "", AuditAction::Import}).ok);
        std::vector<archive::StoredRecord> all;
        QVERIFY(a->Query({}, all, error));
        QCOMPARE(all.size(), size_t{2320});
        ArchiveRecordModel model;
        QVERIFY(model.Show(a, {}, error));
        QCOMPARE(model.rowCount(), 2320);
        for (int row : {2319, 0, 2200, 1999, 1000, 1199, 1200, 601, 2100, 401, 2319, 5}) {
            const archive::StoredRecord* r = model.RecordAt(row);
            QVERIFY2(r && r->id == all[static_cast<size_t>(row)].id, qPrintable(QString("row %1").arg(row)));
        }
    }

    // An export that takes long shows the wait window; Abbrechen there stops it and leaves the
    // file as it was, and nothing is recorded as exported.
    void aStoppedExportLeavesTheFileAsItWas()
    {
        Bench b;
        std::string error;
        archive::Archive* a = b.services.OpenArchive(error);
        QVERIFY(a);
        MeasurementDataSet more{"R-7100", "C-3003", "Lab", {2024, 4, 3, 10, 0, 0}, "\r\n"};
        for (int i = 1; i <= 20000; ++i)
            more.strMVals += QString("%1;05.03.2024;11:00:00;Z;901;Fe;AR;1:1;0.5;mg/l;OK;;;\r\n").arg(i).toStdString();
        more.strMVals += "!\r\n>";
        QVERIFY(a->AddDataSet(more, {"Meier", "LABOR-3", "2024-04-03T10:00:00", "meter", "", AuditAction::Import}).ok);
        // Records of a meter with other columns: the archive's own CSV, written as read.
        MeasurementDataSet turbidity{"Nebo 210 IR", "N-1", "Lab", {2024, 4, 3, 10, 0, 0}, "\r\n1;14.03.2024;10:01:12;17;<0.02;FNU;UR\r\n!\r\n>"};
        QVERIFY(a->AddDataSet(turbidity, {"Meier", "LABOR-3", "2024-04-03T10:00:00", "meter", "", AuditAction::Import}).ok);
        // A clock that runs a tenth of a second each time it is asked: the wait window comes
        // after a few pages, however fast the machine reads.
        struct Hurrying : Clock {
            int64_t ms = 0;
            int64_t NowMs() override { return ms += 100; }
            DateTime Now() override { return {2026, 12, 13, 12, 0, 0}; }
        } hurrying;
        const ArchiveServices given = ForArchive(b.services);
        std::vector<std::string> audited;
        const ArchiveServices s{given.reporter, given.settings, given.userStore, given.login, given.exportExcel,
                                given.print, given.dateTimes, hurrying, given.open,
                                [&audited](AuditAction, const std::string& object, const std::string&) {
                                    audited.push_back(object);
                                }};
        frmArchive window(s, nullptr);
        QVERIFY(window.Open());
        const QString path = b.t.Path("records.csv");
        auto exportTo = [&](bool stop) {
            bool waited = false;
            QTimer stopper;
            QObject::connect(&stopper, &QTimer::timeout, [&] {
                for (QWidget* w : QApplication::topLevelWidgets()) {
                    // The question whether to replace the file of the export before: yes.
                    if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible() && box->button(QMessageBox::Yes))
                        box->button(QMessageBox::Yes)->click();
                    if (w->objectName() == "frmWait" && w->isVisible()) {
                        waited = true;
                        if (stop) QTest::mouseClick(w->findChild<QPushButton*>("cmdCancel"), Qt::LeftButton);
                    }
                }
            });
            stopper.start(0);
            test::AnswerSaveDialog(path, ResQString(txt::kCsvSemicolonFilter) + " (*.csv)");
            QTest::mouseClick(test::Button(window, "cmdExport"), Qt::LeftButton);
            return waited;
        };
        QVERIFY(exportTo(false));
        QFile written(path);
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QByteArray whole = written.readAll();
        written.close();
        QVERIFY(whole.startsWith("\xEF\xBB\xBFSERIAL;METER;"));
        QCOMPARE(whole.count('\n'), 1 + 320 + 20000 + 1);
        QCOMPARE(audited.size(), size_t{1});
        QVERIFY(exportTo(true));
        QVERIFY(written.open(QIODevice::ReadOnly));
        QVERIFY(written.readAll() == whole);
        QCOMPARE(audited.size(), size_t{1});
        QCOMPARE(QDir(b.t.Path("")).entryList({"*records*"}, QDir::Files | QDir::Hidden).size(), 1);
        QCOMPARE(b.t.reporter.boxes.size(), size_t{0});
    }

    void anArchiveThatCannotBeOpenedIsOneMessage()
    {
        test::TestEnvironment t("[Archive]\r\nPath=/proc/kelvra/Archiv.sqlite\r\n");
        Services services(t.env);
        frmArchive window(ForArchive(services), nullptr);
        QVERIFY(!window.Open());
        QCOMPARE(t.reporter.boxes.size(), size_t{1});
        QVERIFY2(t.reporter.boxes[0].text.find("/proc/kelvra/Archiv.sqlite") != std::string::npos, t.reporter.boxes[0].text.c_str());
    }
};

QTEST_MAIN(frmArchiveTest)
#include "frmArchiveTest.moc"
