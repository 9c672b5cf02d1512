/*
 * Builds the menus that the main window and the document window both carry. Each menu and item
 * gets its string-table id as its text and a fixed object name, so that the caption loader can
 * replace the number later and code can find the control by name. BuildSharedMenus creates every
 * menu under the given owner and fills a SharedMenus with pointers to all of them.
 */
#include "ui/Menus.h"

#include <QAction>
#include <QMenu>

#include "core/StringTable.h"


namespace kelvra {

QMenu* NewMenu(QWidget* owner, const char* name, int id)
{
    // The id in decimal is the menu's title until captions are loaded, e.g. 1110 shows as "1110".
    auto* m = new QMenu(QString::number(id), owner);
    m->setObjectName(name);
    return m;
}

QAction* NewItem(QMenu* menu, const char* name, int id, const QKeySequence& key)
{
    QAction* a = menu->addAction(QString::number(id));
    a->setObjectName(name);
    // An empty key sequence, the default, sets no shortcut at all.
    if (!key.isEmpty()) a->setShortcut(key);
    return a;
}

SharedMenus BuildSharedMenus(QWidget* owner)
{
    // Value-initialised, so every pointer starts null before it is filled below.
    SharedMenus m{};
    m.mnuDevice = NewMenu(owner, "mnuDevice", 1110);
    m.mnuDeviceSearch = NewItem(m.mnuDevice, "mnuDeviceSearch", 1207);
    m.mnuChangeUser = NewItem(m.mnuDevice, "mnuChangeUser", 1206);

    m.mnuCalProtocols = NewMenu(owner, "mnuCalProtocols", 1216);
    m.mnuCalProtPH = NewItem(m.mnuCalProtocols, "mnuCalProtPH", 1217);
    m.mnuCalProtTurb = NewItem(m.mnuCalProtocols, "mnuCalProtTurb", 1218);

    m.mnuPrograms = NewMenu(owner, "mnuPrograms", 1072);
    m.mnuProgsUserDef = NewItem(m.mnuPrograms, "mnuProgsUserDef", 1073);

    m.mnuArchive = NewMenu(owner, "mnuArchive", txt::kArchiveMenu);
    m.mnuArchiveOpen = NewItem(m.mnuArchive, "mnuArchiveOpen", txt::kArchiveMenuOpen);

    m.mnuView = NewMenu(owner, "mnuView", 1010);
    m.mnuViewToolbar = NewItem(m.mnuView, "mnuViewToolbar", 1011);
    // Only made checkable here; each window connects its own handler to it.
    m.mnuViewToolbar->setCheckable(true);

    m.mnuWindow = NewMenu(owner, "mnuWindow", 1012);
    m.mnuWindowCascade = NewItem(m.mnuWindow, "mnuWindowCascade", 1013);
    m.mnuWindowTileHorizontal = NewItem(m.mnuWindow, "mnuWindowTileHorizontal", 1014);
    m.mnuWindowTileVertical = NewItem(m.mnuWindow, "mnuWindowTileVertical", 1015);
    // The menu and its items exist but are neither shown nor usable.
    m.mnuWindow->menuAction()->setVisible(false);
    m.mnuWindow->menuAction()->setEnabled(false);

    m.mnuHelp = NewMenu(owner, "mnuHelp", 1016);
    m.mnuHelpApp = NewItem(m.mnuHelp, "mnuHelpApp", 1018);
    // The separator gets a name as well, so it can be found like the items around it.
    m.mnuHelp->addSeparator()->setObjectName("mnuHelpBar0");
    m.mnuHelpAbout = NewItem(m.mnuHelp, "mnuHelpAbout", 1019);
    return m;
}

}  // namespace kelvra
