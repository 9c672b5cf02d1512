/*
 * Replaces the string-table ids that a window's title, controls and actions carry with the table's
 * texts. LoadCaptions gives every descendant widget the window's font and sends it to a loader
 * chosen by its type. Each loader reads an id from a tag property, a tool tip or a text through
 * TextOfId. TextOfId yields nothing for a non-number or an id the table lacks, so that field keeps
 * its design text. After the widgets, one more pass goes over every QAction's text.
 */
#include "ui/LoadCaptions.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QStatusBar>
#include <QToolBar>
#include <QWidget>
#include <optional>

#include "core/StringTable.h"
#include "core/Convert.h"

namespace kelvra {

namespace {

// The text of the id held in `holder`, when the holder is a number the table knows.
std::optional<QString> TextOfId(const QString& holder, bool positiveOnly = false)
{
    int32_t id = 0;
    // Design texts and empty tool tips fail to parse here, so they stay untouched.
    if (!TryParseInt32(holder.toStdString(), id)) return std::nullopt;
    // With positiveOnly, 0 and negative ids mean "no text", e.g. a NewControl made with captionId
    // 0.
    if (positiveOnly && id <= 0) return std::nullopt;
    std::string text;
    if (!LoadResString(id, text)) return std::nullopt;
    return QString::fromStdString(text);
}

std::optional<QString> TextOfTag(const QObject* object, bool positiveOnly = false)
{
    // A control that has no tag property is skipped. An int tag set by SetTag reads back as its
    // digits, e.g. 1073 as "1073".
    const QVariant tag = object->property(kTagProperty);
    if (!tag.isValid()) return std::nullopt;
    return TextOfId(tag.toString(), positiveOnly);
}

void LoadToolBar(QToolBar* bar)
{
    for (QAction* action : bar->actions()) {
        if (action->isSeparator()) continue;
        // A toolbar action's tool tip holds its own id, and its status tip gets the text of the
        // description property's id.
        if (const auto tip = TextOfId(action->toolTip())) action->setToolTip(*tip);
        if (const auto desc = TextOfId(action->property(kDescriptionProperty).toString()))
            action->setStatusTip(*desc);
    }
}

void LoadStatusBar(QStatusBar* bar)
{
    // Only the bar's direct child widgets are read as panels; widgets nested inside a panel are
    // not.
    for (QWidget* panel : bar->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (const auto tip = TextOfId(panel->toolTip())) panel->setToolTip(*tip);
}

void LoadOtherControl(QWidget* control)
{
    if (const auto caption = TextOfTag(control, true)) {
        if (auto* button = qobject_cast<QAbstractButton*>(control))
            button->setText(*caption);
        else if (auto* group = qobject_cast<QGroupBox*>(control))
            group->setTitle(*caption);
        // Other controls have no caption to set.
    }
    // The tool tip is replaced only when it holds a positive id, separately from the caption.
    if (const auto tip = TextOfId(control->toolTip(), true)) control->setToolTip(*tip);
}

}  // namespace

void LoadCaptions(QWidget* window)
{
    if (!window) return;
    if (const auto title = TextOfTag(window)) window->setWindowTitle(*title);

    const QFont font = window->font();
    // findChildren searches recursively, so controls inside group boxes and nested widgets are
    // included.
    for (QWidget* control : window->findChildren<QWidget*>()) {
        control->setFont(font);
        if (auto* label = qobject_cast<QLabel*>(control)) {
            if (const auto caption = TextOfTag(label)) label->setText(*caption);
        } else if (auto* bar = qobject_cast<QToolBar*>(control)) {
            LoadToolBar(bar);
        } else if (auto* bar = qobject_cast<QStatusBar*>(control)) {
            LoadStatusBar(bar);
        } else {
            LoadOtherControl(control);
        }
    }

    // Menu items hold their id in their text; toolbar buttons hold none there, so they are
    // left as they are.
    for (QAction* action : window->findChildren<QAction*>())
        if (const auto caption = TextOfId(action->text())) action->setText(*caption);
}

void SetTag(QObject* object, int id)
{
    // A null object is ignored. The id is stored as an int property, which TextOfTag reads back
    // through its string form.
    if (object) object->setProperty(kTagProperty, id);
}

QString ResQString(int id) { return QString::fromStdString(ResText(id)); }

}  // namespace kelvra
