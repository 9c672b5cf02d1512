// The program's clock tells the system's local date and time, which an import and a printout
// are stamped with, and a monotonic time for the time-outs.
#include <QDateTime>
#include <QTest>

#include "core/Reporter.h"
#include "platform/QtEnvironment.h"

using namespace kelvra;

class QtClockTest : public QObject {
    Q_OBJECT

private slots:
    void theEnvironmentsClockTellsTheLocalTime()
    {
        RecordingReporter reporter;
        QtEnvironment environment(reporter, "");
        Clock& clock = *environment.Get().clock;
        // To the second, like the clock's answer.
        const auto seconds = [](QDateTime t) {
            t.setTime(QTime(t.time().hour(), t.time().minute(), t.time().second()));
            return t;
        };
        const QDateTime before = seconds(QDateTime::currentDateTime());
        const int64_t ms = clock.NowMs();
        const DateTime now = clock.Now();
        const QDateTime after = QDateTime::currentDateTime();
        const QDateTime told(QDate(now.year, now.month, now.day), QTime(now.hour, now.minute, now.second));
        QVERIFY2(before <= told && told <= after, qPrintable(told.toString(Qt::ISODate)));
        QVERIFY(clock.NowMs() >= ms);
    }
};

QTEST_MAIN(QtClockTest)
#include "QtClockTest.moc"
