#pragma once
// The menus the main window and the document window both carry. Each window builds its own
// copy (the main window shows the active document's menus), adds the items only it has, and
// connects the shared items to the main window's handlers.
#include <QKeySequence>
#include <QList>

class QAction;
class QMenu;
class QWidget;

namespace kelvra {

// A menu or item whose text is its string-table id until the caption loader runs.
QMenu* NewMenu(QWidget* owner, const char* name, int id);
QAction* NewItem(QMenu* menu, const char* name, int id, const QKeySequence& key = {});

struct SharedMenus {
    QMenu* mnuDevice;
    QAction* mnuDeviceSearch;
    QAction* mnuChangeUser;
    QMenu* mnuCalProtocols;  // inside the data exchange menu, which each window builds itself
    QAction* mnuCalProtPH;
    QAction* mnuCalProtTurb;
    QMenu* mnuPrograms;
    QAction* mnuProgsUserDef;
    QMenu* mnuArchive;
    QAction* mnuArchiveOpen;
    QMenu* mnuView;
    QAction* mnuViewToolbar;  // connected by each window: the two behave differently
    QMenu* mnuWindow;         // defined, but hidden and disabled: there is only one document
    QAction* mnuWindowCascade;
    QAction* mnuWindowTileHorizontal;
    QAction* mnuWindowTileVertical;
    QMenu* mnuHelp;
    QAction* mnuHelpApp;
    QAction* mnuHelpAbout;

    // The menu bar in its order, around the file and the data exchange menu each window builds.
    QList<QMenu*> MenuBar(QMenu* file, QMenu* dataExchange) const
    {
        return {file, mnuDevice, dataExchange, mnuPrograms, mnuArchive, mnuView, mnuWindow, mnuHelp};
    }
};

SharedMenus BuildSharedMenus(QWidget* owner);

}  // namespace kelvra
