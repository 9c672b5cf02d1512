#pragma once
// The program console over a main window, opened on a working directory of its own: what the
// program editor's tests open the editor from. With `device`, the virtual meter is bound as port 1
// and found first.
#include <QDir>
#include <QString>

#include "app/WindowServices.h"
#include "app/frmMain.h"
#include "programs/ui/frmProgConsole.h"
#include "support/TestEnvironment.h"

namespace kelvra::test {

struct ProgramConsoleBench {
    explicit ProgramConsoleBench(const QString& device = QString())
        : t(device.isEmpty() ? QString("[General]\r\nOnlyNebo650=False\r\n")
                             : QString("[General]\r\nOnlyNebo650=False\r\n[Ports]\r\n1=%1\r\n").arg(device)),
          main(t.env), console(main, ForPrograms(main.GetServices()))
    {
        main.GetServices().login.SetUserName("Meier");
        if (!device.isEmpty()) main.SearchAndReport(false);
        QDir(t.Path("")).mkpath("progs");
        main.GetServices().usrDefProg.SetWorkDir(t.Path("progs").toStdString());
        console.Open();
        t.reporter.boxes.clear();
    }
    TestEnvironment t;
    frmMain main;
    frmProgConsole console;
};

}  // namespace kelvra::test
