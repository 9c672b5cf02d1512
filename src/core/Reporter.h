#pragma once
// Every message box of the program goes through a Reporter: the windows show QMessageBox,
// the command line prints to stderr, tests record what would have been shown.
#include <string>
#include <vector>

namespace kelvra {

// Titles of the message boxes (string-table ids).
namespace res {
constexpr int Error = 1033;        // "Fehler"
constexpr int Information = 1054;  // "Information"
constexpr int Question = 1095;     // "Frage"
constexpr int Warning = 1115;      // "Warnung"
}  // namespace res

enum class MsgKind { Error, Warning, Question, Information };
// YesNo has "Ja" as the default button; YesNoDefaultNo "Nein", for questions whose Yes cannot be undone.
// YesNoCancelDefaultYes asks before typed data could be lost: "Ja" (the default) keeps them,
// "Abbrechen" (and Escape) goes back to the window with everything as it was.
enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel, YesNoDefaultNo, YesNoCancelDefaultYes };
enum class MsgAnswer { Ok, Cancel, Yes, No };

class Reporter {
public:
    virtual ~Reporter() = default;
    // Shows `text` under the title of resource `titleId` and returns the button pressed.
    virtual MsgAnswer Ask(MsgKind kind, int titleId, const std::string& text, MsgButtons buttons) = 0;

    // The usual boxes: each kind with its own title and buttons.
    void Inform(MsgKind kind, int titleId, const std::string& text) { Ask(kind, titleId, text, MsgButtons::Ok); }
    void Error(const std::string& text);        // title 1033 "Fehler", error icon, OK
    void Warning(const std::string& text);      // title 1115 "Warnung", warning icon, OK
    void Information(const std::string& text);  // title 1054 "Information", OK
    MsgAnswer Question(const std::string& text, MsgButtons buttons = MsgButtons::YesNo);  // title 1095 "Frage"
};

// Message texts of several parts are joined with CR LF.
std::string JoinLines(const std::vector<std::string>& parts);

// Remembers every box and answers from a queue (default: Ok for OK boxes, Yes otherwise).
class RecordingReporter : public Reporter {
public:
    struct Box {
        MsgKind kind;
        int titleId;
        std::string text;
        MsgButtons buttons;
    };
    MsgAnswer Ask(MsgKind kind, int titleId, const std::string& text, MsgButtons buttons) override;

    std::vector<Box> boxes;
    std::vector<MsgAnswer> answers;  // consumed front to back
};

}  // namespace kelvra
