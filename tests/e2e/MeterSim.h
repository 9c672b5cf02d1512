#pragma once
// Starts the virtual meter for a test and gives its device paths; stops it with the test.
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QTest>

// Skips the running test, saying why, where the virtual meter cannot run.
#define KELVRA_REQUIRE_METERSIM()                                              \
    do {                                                                       \
        QString whyNot;                                                        \
        if (!kelvra::test::MeterSim::Available(whyNot)) QSKIP(qPrintable(whyNot)); \
    } while (false)

namespace kelvra::test {

class MeterSim {
public:
    static QString Program() { return QStringLiteral(KELVRA_BIN_DIR "/kelvra-metersim"); }
    // Whether this machine can run the virtual meter at all (a pseudo-terminal is needed).
    static bool Available(QString& why)
    {
        if (!QFileInfo::exists(Program())) {
            why = "the virtual meter is not built on this system (no pseudo-terminals)";
            return false;
        }
        if (!QFileInfo::exists("/dev/ptmx")) {
            why = "this machine has no pseudo-terminals (/dev/ptmx)";
            return false;
        }
        return true;
    }

    explicit MeterSim(const QStringList& args)
    {
        m_process.setProgram(Program());
        m_process.setArguments(args);
        m_process.start();
        if (!m_process.waitForStarted(5000)) return;
        // The first line is the meter's device, then one line per silent port.
        QElapsedTimer t;
        t.start();
        QByteArray out;
        while (t.elapsed() < 5000) {
            m_process.waitForReadyRead(100);
            out += m_process.readAllStandardOutput();
            const QStringList lines = QString::fromUtf8(out).split('\n', Qt::SkipEmptyParts);
            if (out.endsWith('\n') && lines.size() >= 1 + SilentPortCount(args)) {
                m_paths = lines;
                break;
            }
        }
    }
    ~MeterSim()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(3000)) m_process.kill();
        m_process.waitForFinished(1000);
    }

    bool Ok() const { return !m_paths.isEmpty(); }
    QString Device() const { return m_paths.value(0); }
    QStringList SilentDevices() const { return m_paths.mid(1); }
    QString Errors() { return QString::fromUtf8(m_process.readAllStandardError()); }

private:
    static int SilentPortCount(const QStringList& args)
    {
        const int i = args.indexOf("--silent-ports");
        return i >= 0 && i + 1 < args.size() ? args[i + 1].toInt() : 0;
    }

    QProcess m_process;
    QStringList m_paths;
};

}  // namespace kelvra::test
