#pragma once
// The program's file dialogs: the system's own where it has one, with the filters the program
// uses. Each returns "" when the user cancels.
#include <QString>
#include <QStringList>

class QWidget;

namespace kelvra {

// Save: with an overwrite question; a read-only file is refused; the filter's extension is
// added to a name typed without one.
QString AskSaveFileName(QWidget* parent, const QString& title, const QString& filterName, const QString& extension,
                        const QString& proposedName);
// Save in one of several formats, each a filter name with its extension, the first chosen at
// first. The chosen filter decides: its extension is added to a name that lacks it (before the
// overwrite question), and `chosen` gets its index.
struct SaveFormat {
    QString name;
    QString extension;
};
QString AskSaveFileName(QWidget* parent, const QString& title, const QList<SaveFormat>& formats,
                        const QString& proposedName, int& chosen);
// Open: the file must exist.
QString AskOpenFileName(QWidget* parent, const QString& title, const QString& filterName, const QString& extension);
// The same choosing any number of files; empty when cancelled.
QStringList AskOpenFileNames(QWidget* parent, const QString& title, const QString& filterName, const QString& extension);

}  // namespace kelvra
