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
// Save in one of several formats, given as (name, extension) with the first one preselected.
// `extension` receives the format chosen: that of the name's extension where it is one of
// them, else that of the chosen filter, whose extension is then added to the name.
struct FileFilter {
    QString name;
    QString extension;
};
QString AskSaveFileName(QWidget* parent, const QString& title, const QList<FileFilter>& filters,
                        const QString& proposedName, QString& extension);
// Open: the file must exist.
QString AskOpenFileName(QWidget* parent, const QString& title, const QString& filterName, const QString& extension);
// The same choosing any number of files; empty when cancelled.
QStringList AskOpenFileNames(QWidget* parent, const QString& title, const QString& filterName, const QString& extension);

}  // namespace kelvra
