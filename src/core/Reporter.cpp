/*
 * Each of the four usual boxes goes through the single Ask with its own kind, title id and
 * buttons. RecordingReporter logs every box and takes its answers from a queue.
 */
#include "core/Reporter.h"

namespace kelvra {

void Reporter::Error(const std::string& text) { Inform(MsgKind::Error, res::Error, text); }
void Reporter::Warning(const std::string& text) { Inform(MsgKind::Warning, res::Warning, text); }
void Reporter::Information(const std::string& text) { Inform(MsgKind::Information, res::Information, text); }
MsgAnswer Reporter::Question(const std::string& text, MsgButtons buttons)
{
    return Ask(MsgKind::Question, res::Question, text, buttons);
}

std::string JoinLines(const std::vector<std::string>& parts)
{
    std::string joined;
    for (size_t i = 0; i < parts.size(); ++i) {
        // CR LF goes only between parts: {"a", "b"} gives "a\r\nb", and an empty list gives "".
        if (i) joined += "\r\n";
        joined += parts[i];
    }
    return joined;
}

MsgAnswer RecordingReporter::Ask(MsgKind kind, int titleId, const std::string& text, MsgButtons buttons)
{
    boxes.push_back({kind, titleId, text, buttons});
    if (!answers.empty()) {
        MsgAnswer a = answers.front();
        // Erasing from the front hands out the queued answers in the order the test put them in.
        answers.erase(answers.begin());
        return a;
    }
    // With the queue empty, Ok and OkCancel boxes get Ok, and every other button set gets Yes,
    // YesNoDefaultNo included.
    return (buttons == MsgButtons::Ok || buttons == MsgButtons::OkCancel) ? MsgAnswer::Ok : MsgAnswer::Yes;
}

}  // namespace kelvra
