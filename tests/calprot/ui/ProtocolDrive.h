#pragma once
// Driving the protocol windows as a user does: modal windows answered once they are really
// up (a wait window may come first), file dialogs one after another, and the printout's text.
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "calprot/CCalProtocol.h"
#include "calprot/CalProtocolPrint.h"
#include "platform/QtLocale.h"
#include "support/Child.h"

namespace kelvra::test {

// The name of standard row `k` (0 to 4) of the turbidity window and the LOT editor, between
// `prefix` and `suffix`: StdRow("lbl", 0, "Value") is "lblStdLowValue".
inline QString StdRow(const char* prefix, int k, const char* suffix = "")
{
    static const char* const rows[] = {"StdLow", "StdMid", "StdHigh", "Std4", "Std5"};
    return QString(prefix) + rows[k] + suffix;
}

// Runs `drive` once a visible window of type T is the active modal window.
template <class T>
void WhenActive(std::function<void(T*)> drive)
{
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, drive] {
        auto* w = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!w || !w->isVisible()) return;
        poll->stop();
        poll->deleteLater();
        drive(w);
    });
    poll->start();
}

// Answers the next file dialogs in turn with `paths` ("" cancels one); `titles` and
// `proposals` receive each dialog's title and the file name it proposed. A dialog that does not
// take the answer yet is answered again.
inline void AnswerFileDialogs(QStringList paths, QStringList* titles = nullptr, QStringList* proposals = nullptr)
{
    if (paths.isEmpty()) return;
    auto* poll = new QTimer;
    poll->setInterval(10);
    auto seen = std::make_shared<QPointer<QFileDialog>>();
    QObject::connect(poll, &QTimer::timeout, [=] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) return;
        if (*seen != dialog) {
            *seen = dialog;
            if (titles) titles->append(dialog->windowTitle());
            if (proposals) {
                const QStringList selected = dialog->selectedFiles();
                proposals->append(selected.isEmpty() ? QString() : QFileInfo(selected.front()).fileName());
            }
        }
        const QString path = paths.front();
        if (path.isEmpty()) {
            QMetaObject::invokeMethod(dialog, "reject");
        } else {
            // Typed into the name box as a user would: selectFile() leaves the box alone while it
            // has the focus.
            if (auto* name = dialog->findChild<QLineEdit*>("fileNameEdit"))
                name->setText(path);
            else
                dialog->selectFile(path);
            QMetaObject::invokeMethod(dialog, "accept");
        }
        if (dialog->isVisible()) return;
        poll->stop();
        poll->deleteLater();
        AnswerFileDialogs(paths.mid(1), titles, proposals);
    });
    poll->start();
}

// The text of a printout, or "" when pdftotext is not installed.
inline QString PdfText(const QString& pdf)
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty()) return {};
    QProcess p;
    p.start("pdftotext", {"-enc", "UTF-8", "-layout", pdf, "-"});
    if (!p.waitForFinished(30000) || p.exitCode() != 0) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The first line of the protocol's printout (the moment of printing aside) that a printout's text
// lacks, blanks aside, or "" when every one is there on one page with its foot "Seite 1 von 1".
inline QString MissingPrintedLine(const QString& printed, CCalProtocol& protocol)
{
    // The PDF's text holds ligatures ("ﬀ" for "ff"); compatibility normalisation undoes them.
    const auto flat = [](const QString& s) {
        return s.normalized(QString::NormalizationForm_KC).remove(QRegularExpression("\\s"));
    };
    QtDateTimeTexts texts;
    std::vector<std::string> lines;
    if (!CalProtocolPrintLines(protocol, texts, DateTime{2024, 1, 1, 0, 0, 0}, lines)) return "(no protocol)";
    for (size_t i = 0; i < lines.size(); ++i)
        if (i != 3 && !flat(printed).contains(flat(QString::fromStdString(lines[i])))) return QString::fromStdString(lines[i]);
    if (printed.count('\f') > 1 || !printed.contains("Seite 1 von 1")) return "Seite 1 von 1";
    return {};
}

}  // namespace kelvra::test
