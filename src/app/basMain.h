#pragma once
// The program's start, and the enabling of menus and toolbar buttons by what the recognised
// meter supports.
#include <memory>

namespace kelvra {

class frmMain;
struct Environment;
struct Services;

// Shows the main window, the login and (when chosen) runs the device search. Returns the main
// window to run the program with, or nullptr when the login was cancelled (the program ends).
std::unique_ptr<frmMain> Main(Environment& env);

// fDocRemains is false only from the unload of a document window, which still counts then.
bool UpdateMenus(frmMain& main, Services& services, bool fDocRemains);

}  // namespace kelvra
