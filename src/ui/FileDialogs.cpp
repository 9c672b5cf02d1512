#include "ui/FileDialogs.h"

#include <algorithm>

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QTreeView>

#include "core/StringTable.h"
#include "ui/LoadCaptions.h"
#include "platform/QtLocale.h"

namespace kelvra {

namespace {
// Every dialog starts where the last one ended, for the whole run of the program.
QString& LastFolder()
{
    static QString folder;
    return folder;
}
QString Filter(const QString& name, const QString& extension) { return name + " (*." + extension + ")"; }

// Qt's file list writes sizes and dates in the system's locale, which on a system without one
// is English; the program's users read them as the program writes its own.
class UserLocaleFileColumns : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (files && role == Qt::DisplayRole && (index.column() == kSize || index.column() == kDate)) {
            const QModelIndex source = mapToSource(index);
            if (index.column() == kDate) return UserLocale().toString(files->lastModified(source), QLocale::ShortFormat);
            if (!files->isDir(source)) return UserLocale().formattedDataSize(files->size(source));
        }
        return QIdentityProxyModel::data(index, role);
    }

    static constexpr int kSize = 1, kDate = 3;
};

// Qt sizes the columns for short English texts ("mp3Folder"); German ones are cut. Each column
// gets the width of its widest title or likely content, and the dialog the width of them all
// where the screen has it.
void WidenColumns(QFileDialog& dialog)
{
    auto* view = dialog.findChild<QTreeView*>("treeView");
    const auto tr = [](const char* context, const char* text, const char* comment = nullptr) {
        return QCoreApplication::translate(context, text, comment);
    };
    const QDateTime widestDate(QDate(2026, 12, 28), QTime(22, 58));
    const QList<QStringList> samples = {
        {},
        // "1.023,99 KiB": the widest a size gets before the next unit.
        {tr("QFileSystemModel", "Size"), UserLocale().formattedDataSize(1023LL * 1024 + 1013)},
        {tr("QFileSystemModel", "Type", "All other platforms"),
         tr("QAbstractFileIconProvider", "Folder", "All other platforms"), tr("QAbstractFileIconProvider", "Drive"),
         tr("QAbstractFileIconProvider", "%1 File").arg("xlsx"), tr("QAbstractFileIconProvider", "File")},
        {tr("QFileSystemModel", "Date Modified"), UserLocale().toString(widestDate, QLocale::ShortFormat)},
    };
    QHeaderView* header = view->header();
    const QFontMetrics cell(view->font()), title(header->font());
    // Room for the margins of a cell; a title's own measure has its sort arrow.
    const int padding = cell.horizontalAdvance("MMM");
    for (int column = 1; column < samples.size(); ++column) {
        int width = std::max(header->sectionSizeHint(column), title.horizontalAdvance(samples[column].front()) + padding);
        for (const QString& text : samples[column].mid(1)) width = std::max(width, cell.horizontalAdvance(text) + padding);
        header->resizeSection(column, std::max(width, header->sectionSize(column)));
    }
    int needed = header->length() + view->frameWidth() * 2 + view->verticalScrollBar()->sizeHint().width();
    if (auto* splitter = dialog.findChild<QSplitter*>("splitter")) {
        const QList<int> sizes = splitter->sizes();
        if (sizes.size() > 1) needed += sizes.front() + splitter->handleWidth();
    }
    if (const QLayout* layout = dialog.layout()) {
        const QMargins m = layout->contentsMargins();
        needed += m.left() + m.right();
    }
    int width = std::max(dialog.width(), needed);
    if (const QScreen* screen = dialog.screen()) width = std::min(width, screen->availableGeometry().width());
    dialog.resize(width, dialog.height());
}

// What both dialogs share: the list in the user's formats, wide enough for its columns.
void PrepareList(QFileDialog& dialog)
{
    if (!dialog.findChild<QTreeView*>("treeView") || !dialog.layout()) return;  // the system's own dialog
    dialog.setProxyModel(new UserLocaleFileColumns(&dialog));
    dialog.layout()->activate();
    WidenColumns(dialog);
    // A folder's texts may be wider still (a translation of Qt's types): once it is read, every
    // column takes the width its entries ask for.
    auto* view = dialog.findChild<QTreeView*>("treeView");
    if (auto* files = dialog.findChild<QFileSystemModel*>()) {
        QFileDialog* window = &dialog;
        QObject::connect(files, &QFileSystemModel::directoryLoaded, view, [view, window] {
            for (int column = 1; column < 4; ++column) {
                const int wanted = static_cast<QAbstractItemView*>(view)->sizeHintForColumn(column);
                if (wanted > view->header()->sectionSize(column)) view->header()->resizeSection(column, wanted);
            }
            const int missing = view->header()->length() - view->viewport()->width();
            if (missing <= 0) return;
            int width = window->width() + missing;
            if (const QScreen* screen = window->screen())
                width = std::min(width, screen->availableGeometry().width() - (window->frameGeometry().width() - window->width()));
            window->resize(width, window->height());
        }, Qt::QueuedConnection);
    }
}

// A file that exists but cannot be written is refused with a message; the dialog opens again.
bool RefusedAsReadOnly(QWidget* parent, const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists() || info.isWritable()) return false;
    QMessageBox::warning(parent, ResQString(1115),
                         QString::fromStdString(ResFormat(txt::kFileReadOnly, {QDir::toNativeSeparators(path).toStdString()})));
    return true;
}
}  // namespace

QString AskSaveFileName(QWidget* parent, const QString& title, const QString& filterName, const QString& extension,
                        const QString& proposedName)
{
    for (;;) {
        QFileDialog dialog(parent, title, LastFolder(), Filter(filterName, extension));
        dialog.setObjectName("dlgCommonDialog");
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setDefaultSuffix(extension);
        dialog.selectFile(proposedName);
        PrepareList(dialog);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
        const QString path = dialog.selectedFiles().front();
        LastFolder() = QFileInfo(path).absolutePath();
        if (RefusedAsReadOnly(parent, path)) continue;
        return QDir::toNativeSeparators(path);
    }
}

namespace {

// The name with the extension of the chosen filter: added where the typed name has another or none.
QString WithExtension(const QString& path, const QString& extension)
{
    if (path.isEmpty() || path.endsWith("." + extension, Qt::CaseInsensitive) || QFileInfo(path).isDir()) return path;
    return path + "." + extension;
}

// The format a name's own extension names (the chosen one where several share it), else the
// chosen one: "bild.pdf" typed under the PNG filter is a PDF.
int FormatOf(const QString& path, const QList<SaveFormat>& formats, int chosen)
{
    const QString suffix = QFileInfo(path).suffix();
    if (formats.value(chosen).extension.compare(suffix, Qt::CaseInsensitive) == 0) return chosen;
    for (int i = 0; i < formats.size(); ++i)
        if (formats[i].extension.compare(suffix, Qt::CaseInsensitive) == 0) return i;
    return chosen;
}

// A save dialog whose filter decides the extension: it is added on accepting, so the dialog's
// own overwrite question is asked for the file that will be written.
class FormatSaveDialog : public QFileDialog {
public:
    FormatSaveDialog(QWidget* parent, const QString& title, const QList<SaveFormat>& formats)
        : QFileDialog(parent, title, LastFolder()), m_formats(formats)
    {
        QStringList filters;
        for (const SaveFormat& f : formats) filters << Filter(f.name, f.extension);
        setNameFilters(filters);
        setAcceptMode(QFileDialog::AcceptSave);
        setFileMode(QFileDialog::AnyFile);
        selectNameFilter(filters.front());
    }

    int Chosen() const { return std::max(0, static_cast<int>(nameFilters().indexOf(selectedNameFilter()))); }
    // The format of the name typed: its own extension where it is one of the formats'.
    int ChosenFor(const QString& path) const { return FormatOf(path, m_formats, Chosen()); }

    void accept() override
    {
        const QStringList files = selectedFiles();
        if (!files.isEmpty()) {
            const QString named = WithExtension(files.front(), m_formats.value(ChosenFor(files.front())).extension);
            if (named != files.front()) {
                if (auto* name = findChild<QLineEdit*>("fileNameEdit"))
                    name->setText(named);
                else
                    selectFile(named);
            }
        }
        QFileDialog::accept();
    }

private:
    QList<SaveFormat> m_formats;
};

}  // namespace

QString AskSaveFileName(QWidget* parent, const QString& title, const QList<SaveFormat>& formats,
                        const QString& proposedName, int& chosen)
{
    for (;;) {
        FormatSaveDialog dialog(parent, title, formats);
        dialog.setObjectName("dlgCommonDialog");
        dialog.selectFile(proposedName + "." + formats.front().extension);
        PrepareList(dialog);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
        QString path = dialog.selectedFiles().front();
        chosen = dialog.ChosenFor(path);
        // The system's own dialog does not pass through accept(): the extension is added here,
        // and a file of that name is not replaced without a question.
        const QString named = WithExtension(path, formats.value(chosen).extension);
        if (named != path) {
            path = named;
            if (QFileInfo::exists(path) &&
                QMessageBox::question(parent, ResQString(1095),
                                      QString::fromStdString(ResFormat(txt::kExportFileExists,
                                                                       {QDir::toNativeSeparators(path).toStdString()}))) !=
                    QMessageBox::Yes)
                continue;
        }
        LastFolder() = QFileInfo(path).absolutePath();
        if (RefusedAsReadOnly(parent, path)) continue;
        return QDir::toNativeSeparators(path);
    }
}

namespace {

// The files chosen to open (one or several by `mode`); empty when cancelled.
QStringList AskOpen(QWidget* parent, const QString& title, const QString& filterName, const QString& extension,
                    QFileDialog::FileMode mode)
{
    QFileDialog dialog(parent, title, LastFolder(), Filter(filterName, extension));
    dialog.setObjectName("dlgCommonDialog");
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(mode);
    PrepareList(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    QStringList paths;
    for (const QString& path : dialog.selectedFiles()) paths << QDir::toNativeSeparators(path);
    LastFolder() = QFileInfo(dialog.selectedFiles().front()).absolutePath();
    return paths;
}

}  // namespace

QString AskOpenFileName(QWidget* parent, const QString& title, const QString& filterName, const QString& extension)
{
    const QStringList paths = AskOpen(parent, title, filterName, extension, QFileDialog::ExistingFile);
    return paths.isEmpty() ? QString() : paths.front();
}

QStringList AskOpenFileNames(QWidget* parent, const QString& title, const QString& filterName, const QString& extension)
{
    return AskOpen(parent, title, filterName, extension, QFileDialog::ExistingFiles);
}

}  // namespace kelvra
