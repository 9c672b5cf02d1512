/*
 * Shows the program's save and open file dialogs, each with one file filter, starting in the
 * folder where the last dialog ended. Each returns the chosen path with native separators, or an
 * empty string when the user cancels. The save dialog warns about a chosen file that exists but is
 * read-only, then asks again.
 */
#include "app/ui/FileDialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

#include "core/StringTable.h"
#include "app/ui/LoadCaptions.h"

namespace kelvra {

namespace {
// Every dialog starts where the last one ended, for the whole run of the program.
QString& LastFolder()
{
    // A function-local static shared by both dialogs and kept until the program ends.
    static QString folder;
    return folder;
}
// For example, Filter("Messwerte", "xls") gives "Messwerte (*.xls)".
QString Filter(const QString& name, const QString& extension) { return name + " (*." + extension + ")"; }
}  // namespace

QString AskSaveFileName(QWidget* parent, const QString& title, const QString& filterName, const QString& extension,
                        const QString& proposedName)
{
    // Repeats until the user cancels or picks a path that does not exist yet or is writable.
    for (;;) {
        QFileDialog dialog(parent, title, LastFolder(), Filter(filterName, extension));
        dialog.setObjectName("dlgCommonDialog");
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // Adds the extension when the typed name has no suffix.
        dialog.setDefaultSuffix(extension);
        dialog.selectFile(proposedName);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
        const QString path = dialog.selectedFiles().front();
        // Stored before the read-only check, so the repeated dialog opens in the folder just used.
        LastFolder() = QFileInfo(path).absolutePath();
        const QFileInfo info(path);
        if (info.exists() && !info.isWritable()) {
            QMessageBox::warning(parent, ResQString(1115),
                                 QString::fromStdString(ResFormat(txt::kFileReadOnly, {QDir::toNativeSeparators(path).toStdString()})));
            continue;
        }
        return QDir::toNativeSeparators(path);
    }
}

QString AskOpenFileName(QWidget* parent, const QString& title, const QString& filterName, const QString& extension)
{
    QFileDialog dialog(parent, title, LastFolder(), Filter(filterName, extension));
    dialog.setObjectName("dlgCommonDialog");
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // ExistingFile accepts only files that exist, so no further check follows here.
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    const QString path = dialog.selectedFiles().front();
    LastFolder() = QFileInfo(path).absolutePath();
    return QDir::toNativeSeparators(path);
}

}  // namespace kelvra
