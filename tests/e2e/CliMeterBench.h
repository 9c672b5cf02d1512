#pragma once
// kelvra-cli against a virtual meter bound as port 7 that logs what it receives: what the
// command-line tests of the programs share.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QTest>
#include <memory>

#include "e2e/MeterSim.h"
#include "support/CliCopy.h"

namespace kelvra::test {

class CliMeterBench {
protected:
    using Run = CliCopy::Result;
    CliCopy m_cli;
    QString m_exe;
    QString m_log;
    std::unique_ptr<MeterSim> m_sim;

    // A virtual meter bound as port 7, logging what it receives.
    bool Start(QStringList args)
    {
        m_log = m_cli.Path("meter.log");
        QFile::remove(m_log);
        m_sim.reset();
        m_sim = std::make_unique<MeterSim>(args << "--log" << m_log);
        if (!m_sim->Ok()) return false;
        // An archive of the test's own, whose audit trail the tests read.
        QFile::remove(m_cli.Path("archive.sqlite"));
        m_exe = m_cli.WithSettings(
            QString("[Ports]\r\n7=%1\r\n[Archive]\r\nPath=%2\r\n").arg(m_sim->Device(), m_cli.Path("archive.sqlite")).toUtf8());
        return true;
    }
    Run Cli(QStringList args, bool onPort = true)
    {
        if (onPort) args << "--port" << "7" << "--baud" << "4800";
        return CliCopy::Run(m_exe, args);
    }
    // The commands the meter received since the last call.
    QStringList Received()
    {
        QFile f(m_log);
        if (!f.open(QIODevice::ReadWrite)) return {};
        const QStringList lines = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
        f.resize(0);
        return lines;
    }
    QStringList ListedNumbers()
    {
        const Run r = Cli({"programs", "list", "--json"});
        QStringList numbers;
        for (const QJsonValue& p : QJsonDocument::fromJson(r.out).array()) numbers << p.toObject()["numberText"].toString();
        return numbers;
    }
    // The audit trail's actions and objects, oldest first: "program-stored 905", ...
    QStringList Audited()
    {
        const Run r = Cli({"archive", "audit", "--json"}, false);
        QStringList entries;
        for (const QJsonValue& e : QJsonDocument::fromJson(r.out).object()["entries"].toArray())
            entries << e.toObject()["action"].toString() + " " + e.toObject()["object"].toString();
        return entries;
    }
    static QByteArray ReadAll(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void Write(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
};

}  // namespace kelvra::test
