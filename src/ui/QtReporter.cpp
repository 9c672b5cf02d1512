#include "ui/QtReporter.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include "core/StringTable.h"
#include "ui/LoadCaptions.h"

namespace kelvra {

namespace {

QMessageBox::Icon IconOf(MsgKind kind)
{
    switch (kind) {
    case MsgKind::Error: return QMessageBox::Critical;
    case MsgKind::Warning: return QMessageBox::Warning;
    case MsgKind::Question: return QMessageBox::Question;
    case MsgKind::Information: return QMessageBox::Information;
    }
    return QMessageBox::NoIcon;
}

}  // namespace

MsgAnswer QtReporter::Ask(MsgKind kind, int titleId, const std::string& text, MsgButtons buttons)
{
    // Messages of several lines are joined with CR LF; the box wants plain line feeds.
    QString shown = QString::fromStdString(text);
    shown.replace("\r\n", "\n");
    // Centred on the window it belongs to: the given one, else the window the user works in.
    QWidget* parent = m_parent;
    if (!parent) parent = QApplication::activeModalWidget();
    if (!parent) parent = QApplication::activeWindow();
    if (!parent)
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->inherits("QMainWindow")) parent = w;
    QMessageBox box(IconOf(kind), ResQString(titleId), shown, QMessageBox::NoButton, parent);
    // The buttons speak German whatever translation Qt has loaded.
    auto add = [&](QMessageBox::StandardButton which, int textId) {
        box.addButton(which)->setText(ResQString(textId));
    };
    switch (buttons) {
    case MsgButtons::Ok: add(QMessageBox::Ok, 1026); break;
    case MsgButtons::OkCancel:
        add(QMessageBox::Ok, 1026);
        add(QMessageBox::Cancel, 1069);
        break;
    case MsgButtons::YesNo:
        add(QMessageBox::Yes, 1153);
        add(QMessageBox::No, 1154);
        box.setDefaultButton(QMessageBox::Yes);  // Return saves, and so keeps the user's data
        break;
    case MsgButtons::YesNoDefaultNo:
        add(QMessageBox::Yes, 1153);
        add(QMessageBox::No, 1154);
        box.setDefaultButton(QMessageBox::No);
        break;
    case MsgButtons::YesNoCancel:
        add(QMessageBox::Yes, 1153);
        add(QMessageBox::No, 1154);
        add(QMessageBox::Cancel, 1069);
        box.setDefaultButton(QMessageBox::No);  // asked before overwriting, one of many
        break;
    case MsgButtons::YesNoCancelDefaultYes:
        add(QMessageBox::Yes, 1153);
        add(QMessageBox::No, 1154);
        add(QMessageBox::Cancel, 1069);
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::Cancel);
        break;
    }
    switch (box.exec()) {
    case QMessageBox::Ok: return MsgAnswer::Ok;
    case QMessageBox::Yes: return MsgAnswer::Yes;
    case QMessageBox::No: return MsgAnswer::No;
    default: return buttons == MsgButtons::Ok ? MsgAnswer::Ok : MsgAnswer::Cancel;
    }
}

}  // namespace kelvra
