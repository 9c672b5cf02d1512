#pragma once
// The program console on a small stand-in for the main window, opened on a working directory of
// its own: what the program editor's tests open the editor from. With `device`, the virtual
// meter is bound as port 1 and recognised first.
#include <QDir>
#include <QLabel>
#include <QList>
#include <QString>

#include "app/WindowServices.h"
#include "programs/ui/frmProgConsole.h"
#include "services/Services.h"
#include "support/Child.h"
#include "support/StandInFrame.h"
#include "support/TestEnvironment.h"

namespace kelvra::test {

// The settings of a program test: the virtual meter, where there is one, bound as port 1.
inline QString ProgramSettings(const QString& device)
{
    return device.isEmpty() ? QString("[General]\r\nOnlyNebo650=False\r\n")
                            : QString("[General]\r\nOnlyNebo650=False\r\n[Ports]\r\n1=%1\r\n").arg(device);
}

// Recognises the meter as the device search does; true when one was found.
inline bool FindMeter(Services& s)
{
    std::string name, serial;
    return s.device.Recognise(name, serial, MeterSearch::AnyKnownMeter).code == 0;
}

// The editor's nine figures of the calibration line, A0 to XB, in the order it shows them.
inline QList<QLabel*> ResultLabels(const QWidget& editor)
{
    QList<QLabel*> labels;
    for (const char* name : {"A0", "A1", "YQ", "XQ", "N", "SX0", "VX0", "XN", "XB"})
        labels << Child<QLabel>(editor, QString("lbl%1Value").arg(name));
    return labels;
}

struct ProgramConsoleBench {
    explicit ProgramConsoleBench(const QString& device = QString())
        : t(ProgramSettings(device)), s(t.env), frame(s), console(frame, ForPrograms(s))
    {
        s.login.SetUserName("Meier");
        if (!device.isEmpty()) FindMeter(s);
        QDir(t.Path("")).mkpath("progs");
        s.usrDefProg.SetWorkDir(t.Path("progs").toStdString());
        console.Open();
        t.reporter.boxes.clear();
    }
    TestEnvironment t;
    Services s;
    StandInFrame frame;
    frmProgConsole console;
};

}  // namespace kelvra::test
