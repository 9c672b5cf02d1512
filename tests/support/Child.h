#pragma once
// Finding a window's widgets as a user sees them: by object name. A widget that is not there
// fails the test where it was asked for, naming what was looked for, and ends the test program
// (an exception Qt Test does not catch) instead of handing back a null pointer.
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QMenu>
#include <QObject>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTest>
#include <initializer_list>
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

// The children of `parent` of type T named `names`, in that order.
template <class T>
QList<T*> Children(const QObject& parent, std::initializer_list<const char*> names,
                   const char* file = __builtin_FILE(), int line = __builtin_LINE())
{
    QList<T*> children;
    for (const char* name : names) children << Child<T>(parent, name, Qt::FindChildrenRecursively, file, line);
    return children;
}

// The common kinds by name: a button, a label, a text field.
inline QPushButton* Button(const QObject& parent, const QString& name, const char* file = __builtin_FILE(),
                           int line = __builtin_LINE())
{
    return Child<QPushButton>(parent, name, Qt::FindChildrenRecursively, file, line);
}
inline QLabel* Label(const QObject& parent, const QString& name, const char* file = __builtin_FILE(),
                     int line = __builtin_LINE())
{
    return Child<QLabel>(parent, name, Qt::FindChildrenRecursively, file, line);
}
inline QLineEdit* Field(const QObject& parent, const QString& name, const char* file = __builtin_FILE(),
                        int line = __builtin_LINE())
{
    return Child<QLineEdit>(parent, name, Qt::FindChildrenRecursively, file, line);
}

// The texts of the labels `names`, in that order.
inline QStringList LabelTexts(const QObject& parent, std::initializer_list<const char*> names,
                              const char* file = __builtin_FILE(), int line = __builtin_LINE())
{
    QStringList texts;
    for (QLabel* label : Children<QLabel>(parent, names, file, line)) texts << label->text();
    return texts;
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
