#pragma once
// Driving modal windows in window tests the way a user would.
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <functional>

namespace kelvra::test {

// Runs `drive` on the next modal window once it is open.
inline void WhenModal(std::function<void(QWidget*)> drive)
{
    QTimer::singleShot(0, [drive] {
        QWidget* w = QApplication::activeModalWidget();
        QVERIFY2(w, "no modal window opened");
        drive(w);
    });
}

// Answers the next file dialog with `path` (cancels it when `path` is empty); `seen` receives
// the dialog's title and the name it proposed.
inline void AnswerFileDialog(const QString& path, QString* seenTitle = nullptr, QString* seenProposal = nullptr)
{
    WhenModal([=](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        QVERIFY2(dialog, "the modal window is no file dialog");
        if (seenTitle) *seenTitle = dialog->windowTitle();
        if (seenProposal) {
            const QStringList selected = dialog->selectedFiles();
            *seenProposal = selected.isEmpty() ? QString() : QFileInfo(selected.front()).fileName();
        }
        if (path.isEmpty()) {
            QMetaObject::invokeMethod(dialog, "reject");
            return;
        }
        // Typed into the name box: selectFile() leaves the box alone while it has the focus.
        if (auto* name = dialog->findChild<QLineEdit*>("fileNameEdit"))
            name->setText(path);
        else
            dialog->selectFile(path);
        QMetaObject::invokeMethod(dialog, "accept");
    });
}

// Answers the next save dialog that offers several formats: `seenFilters` receives its filters
// in their order, `seenProposal` the name it proposed and `seenTitle` its title; the filter `nameFilter` (its whole
// text, "" keeps the first) is chosen and `path` typed into the name box.
inline void AnswerSaveDialog(const QString& path, const QString& nameFilter, QStringList* seenFilters = nullptr,
                             QString* seenProposal = nullptr, QString* seenTitle = nullptr)
{
    WhenModal([=](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        QVERIFY2(dialog, "the modal window is no file dialog");
        if (seenFilters) *seenFilters = dialog->nameFilters();
        if (seenTitle) *seenTitle = dialog->windowTitle();
        if (seenProposal) {
            const QStringList selected = dialog->selectedFiles();
            *seenProposal = selected.isEmpty() ? QString() : QFileInfo(selected.front()).fileName();
        }
        if (!nameFilter.isEmpty()) {
            QVERIFY2(dialog->nameFilters().contains(nameFilter), qPrintable("no filter " + nameFilter));
            dialog->selectNameFilter(nameFilter);
        }
        if (auto* name = dialog->findChild<QLineEdit*>("fileNameEdit"))
            name->setText(path);
        else
            dialog->selectFile(path);
        QMetaObject::invokeMethod(dialog, "accept");
    });
}

}  // namespace kelvra::test
