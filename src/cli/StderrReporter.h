#pragma once
// The command line's message boxes: the title and text on stderr (and among a JSON failure's
// details). Questions cannot be asked without a user at the screen, so they take the cautious
// answer.
#include <string>

#include "core/StringTable.h"
#include "core/Reporter.h"

namespace kelvra {

namespace cli {
std::string PlainLineEnds(const std::string& text);
void Say(const std::string& text);
}  // namespace cli

class StderrReporter : public Reporter {
public:
    MsgAnswer Ask(MsgKind, int titleId, const std::string& text, MsgButtons buttons) override
    {
        cli::Say(ResText(titleId) + ": " + cli::PlainLineEnds(text));
        switch (buttons) {
        case MsgButtons::Ok: return MsgAnswer::Ok;
        case MsgButtons::OkCancel: return MsgAnswer::Cancel;
        case MsgButtons::YesNo:
        case MsgButtons::YesNoDefaultNo: return MsgAnswer::No;
        case MsgButtons::YesNoCancel:
        case MsgButtons::YesNoCancelDefaultYes: return MsgAnswer::Cancel;
        }
        return MsgAnswer::Cancel;
    }
};

}  // namespace kelvra
