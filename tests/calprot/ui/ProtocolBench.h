#pragma once
// The protocol windows on their own: the shared objects of a test environment, a small
// stand-in for the main window, and, where a test asks for it, the virtual meter recognised on
// port 1. Protocol files as the program writes them.
#include <QFile>
#include <QLabel>
#include <QStringList>
#include <memory>

#include "services/Services.h"
#include "e2e/MeterSim.h"
#include "support/StandInFrame.h"
#include "support/TestEnvironment.h"

namespace kelvra::test {

class Bench {
public:
    // Without arguments no meter is connected; otherwise the virtual meter started with `simArgs`
    // is bound as port 1 and recognised (see Ready()).
    explicit Bench(const QStringList& simArgs = {}, const QString& meterLog = {})
    {
        QString ini = "[General]\r\nOnlyNebo650=False\r\n";
        if (!simArgs.isEmpty()) {
            QStringList args = simArgs;
            if (!meterLog.isEmpty()) args << "--log" << meterLog;
            sim = std::make_unique<MeterSim>(args);
            ini += QString("[Ports]\r\n1=%1\r\n").arg(sim->Device());
        }
        t = std::make_unique<TestEnvironment>(ini);
        s = std::make_unique<Services>(t->env);
        frame = std::make_unique<StandInFrame>(*s);
        s->login.SetUserName("Meier");
        if (sim && sim->Ok()) {
            std::string name, serial;
            m_ready = s->device.Recognise(name, serial, MeterSearch::AnyKnownMeter).code == 0;
            t->reporter.boxes.clear();
        }
    }

    bool Ready() const { return m_ready; }
    RecordingReporter& Reporter() { return t->reporter; }
    // The texts of the boxes shown so far.
    QStringList Boxes() const
    {
        QStringList texts;
        for (const auto& box : t->reporter.boxes) texts << QString::fromStdString(box.text);
        return texts;
    }
    QString Write(const QString& name, const QByteArray& bytes)
    {
        const QString path = t->Path(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(bytes);
        return path;
    }
    static QByteArray Read(const QString& path)
    {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }

    std::unique_ptr<MeterSim> sim;
    std::unique_ptr<TestEnvironment> t;
    std::unique_ptr<Services> s;
    std::unique_ptr<StandInFrame> frame;

private:
    bool m_ready = false;
};

// The protocol file's lines; `lot` is line 8 (without it the file has 6 lines).
inline QByteArray ProtocolFile(const QByteArray& line2, const QByteArray& line4, const QByteArray& line6,
                               const QByteArray& lot = {}, const QByteArray& line10 = {})
{
    QByteArray text = "METER;SERNO;USER;PH\r\n" + line2 +
                      "\r\nYEAR;MONTH;DAY;HOUR;MIN;SEC;INTERVAL;MODE;SLOPE;ASY;QUAL;SHOWF;SHOWPC\r\n" + line4 +
                      "\r\nCALPTS;PH1;VOLT1;TEMP1;PH2;VOLT2;TEMP2;PH3;VOLT3;TEMP3\r\n" + line6;
    if (lot.isEmpty()) return text;
    text += "\r\nLOTTOTAL;EXPIRY;MANUF;STDLOW;STDMID;STDHIGH;STD4;STD5\r\n" + lot;
    if (line10.isEmpty()) return text;
    return text + "\r\nCALPTS;TURB1;TURB2;TURB3;TURB4;TURB5\r\n" + line10;
}

// A pH protocol of two buffer points from 5 March 2024.
inline QByteArray PHFile(const QByteArray& user = "Schulz")
{
    return ProtocolFile("Quantilux pH;FILE-PH;" + user + ";True", "2024;3;5;10;20;30;14;Buffset TEC;-57.0;1;+;False;False",
                        "2;4.01;170;21.5;7.00;-2;21.6;;;");
}

// A turbidity protocol of three standards with its LOT data.
inline QByteArray TurbidityFile(const QByteArray& lot = "SET-77;12/2026;Labor AG;A1;B2;C3;;")
{
    return ProtocolFile("Nebo 210 IR;FILE-T;Schulz;False", "2024;2;1;9;0;0;30;3-P StdCAL;;;;False;False",
                        "3;;;;;;;;;", lot, "3;0.02;10.0;1000;;");
}

// Every value label of a window (what it shows), in a fixed order.
inline QStringList Shown(const QWidget* window)
{
    QStringList texts;
    for (const QLabel* l : window->findChildren<QLabel*>()) {
        const QString name = l->objectName();
        if (name.endsWith("Value") || name.startsWith("lblBuf") || name.startsWith("lblStd"))
            texts << name + "=" + l->text();
    }
    return texts;
}

}  // namespace kelvra::test
