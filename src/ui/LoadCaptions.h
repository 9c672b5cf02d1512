#pragma once
// The caption loader: windows carry string-table ids where their texts go, and LoadCaptions
// puts the German texts in when a window loads.
//
// Where the ids are held:
//   window               its "tag" property                    -> window title
//   QLabel               its "tag" property                    -> text
//   QAction (menu item)  its text, e.g. "1073"                 -> text
//   QToolBar action      its toolTip and its "description" property
//                                                              -> toolTip, statusTip (the description)
//   QStatusBar panel     the panel widget's toolTip            -> toolTip
//   any other widget     its "tag" property (> 0)              -> caption (button text, group title)
//                        its toolTip (> 0)                     -> toolTip
// A step that cannot be done (no number, an id the table lacks, a control without a caption)
// is skipped and the control keeps its design text.
#include <QString>
#include <QVariant>
#include <string>

class QObject;
class QWidget;

namespace kelvra {

// Name of the dynamic property that stands in for a control's tag.
inline constexpr const char* kTagProperty = "tag";
// Name of the dynamic property that holds a toolbar button's description id.
inline constexpr const char* kDescriptionProperty = "description";

void LoadCaptions(QWidget* window);

// Helpers for windows that set ids by code before they call LoadCaptions.
void SetTag(QObject* object, int id);
QString ResQString(int id);  // the text of an id, "" when the table has no such id
// A control (button, option, check box) of `parent` with its object name (tests find it by
// that) and the string-table id of its caption (0: none).
template <typename Control>
Control* NewControl(QWidget* parent, const char* name, int captionId)
{
    auto* control = new Control(parent);
    control->setObjectName(name);
    if (captionId) SetTag(control, captionId);
    return control;
}
// A text of the core (UTF-8) as the windows show it.
inline QString Q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace kelvra
