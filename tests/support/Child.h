#pragma once
// Finding a window's widgets as a user sees them: by object name. A widget that is not there
// fails the test where it was asked for, naming what was looked for, and ends the test program
// (an exception Qt Test does not catch) instead of handing back a null pointer.
#include <QAction>
#include <QMenu>
#include <QObject>
#include <QString>
#include <QTest>
#include <stdexcept>

namespace kelvra::test {

// Thrown after the failure is recorded: the test cannot go on without the widget.
struct MissingChild : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The child of `parent` of type T named `name`, searched at every depth. (`file` and `line` are
// where the test asked, for the failure's report.)
template <class T>
T* Child(const QObject& parent, const QString& name, Qt::FindChildOptions options = Qt::FindChildrenRecursively,
         const char* file = __builtin_FILE(), int line = __builtin_LINE())
{
    if (T* child = parent.findChild<T*>(name, options)) return child;
    const QString what = QString("%1 has no %2 named \"%3\"")
                             .arg(parent.objectName(), T::staticMetaObject.className(), name);
    QTest::qFail(qPrintable(what), file, line);
    throw MissingChild(what.toStdString());
}

// An item of the menus `window` owns itself (the menus of a document inside a main window are
// the document's, not the main window's).
inline QAction* MenuItem(const QObject& window, const QString& name,
                         const char* file = __builtin_FILE(), int line = __builtin_LINE())
{
    for (const QMenu* menu : window.findChildren<QMenu*>(Qt::FindDirectChildrenOnly))
        if (auto* item = menu->findChild<QAction*>(name, Qt::FindDirectChildrenOnly)) return item;
    return Child<QAction>(window, name, Qt::FindDirectChildrenOnly, file, line);  // fails, naming the item
}

// A menu `window` owns itself.
inline QMenu* Menu(const QObject& window, const QString& name,
                   const char* file = __builtin_FILE(), int line = __builtin_LINE())
{
    return Child<QMenu>(window, name, Qt::FindDirectChildrenOnly, file, line);
}

}  // namespace kelvra::test
