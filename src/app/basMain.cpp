/*
 * Starts the program and keeps the menus in step with the meter. Main shows the main window and
 * runs the login modally. After a successful login it runs the device search if that was chosen,
 * then enables the menus. UpdateMenus gathers the device's abilities and the open documents into
 * MenuInputs and applies what ComputeMenus makes of them.
 */
#include "app/basMain.h"

#include <QAction>
#include <QMenu>
#include <exception>

#include "settings/MenuState.h"
#include "core/StringTable.h"
#include "services/Services.h"
#include "app/frmLogin.h"
#include "app/frmMain.h"
#include "platform/QtLocale.h"

namespace kelvra {

std::unique_ptr<frmMain> Main(Environment& env)
{
    UseUserLocaleAsDefault();
    auto main = std::make_unique<frmMain>(env);
    main->show();
    Services& s = main->GetServices();
    const bool onlyNebo650 = s.settings.OnlyNebo650();
    main->SetStatusBarCOM(ResText(1062), "");
    {
        // The block ends the dialog's life before the search runs.
        frmLogin login(main.get(), s.login, s.settings);
        login.exec();
    }
    if (!s.login.Successful()) {
        main->MenuFileExit();
        return nullptr;
    }
    if (s.login.SearchDevice()) main->SearchAndReport(onlyNebo650);
    main->SetStatusBarUserName(s.login.UserName());
    UpdateMenus(*main, s, true);
    return main;
}

bool UpdateMenus(frmMain& main, Services& services, bool fDocRemains)
{
    try {
        const CDevice& device = services.device;
        MenuInputs in;
        in.online = device.Online();
        in.turbidimeter = !device.HasUserPrograms();  // the turbidimeters keep no user programs
        in.supportsPH = device.SupportsPH();
        in.supportsTurbidity = device.SupportsTurbidity();
        in.onlyNebo650 = services.settings.OnlyNebo650();
        in.numDocs = main.NumDocs();
        in.fDocRemains = fDocRemains;
        main.ApplyMenus(ComputeMenus(in));
        return true;
    } catch (const std::exception& e) {
        services.reporter.Error(e.what());
        return false;
    }
}

}  // namespace kelvra
