#pragma once
// The command line's message boxes: the title and text on stderr. Questions cannot be asked
// without a user at the screen, so they take the cautious answer.
#include <iostream>

#include "core/StringTable.h"
#include "core/Reporter.h"

namespace kelvra {

namespace cli {
std::string PlainLineEnds(const std::string& text);
}

class StderrReporter : public Reporter {
public:
    MsgAnswer Ask(MsgKind, int titleId, const std::string& text, MsgButtons buttons) override
    {
        std::cerr << ResText(titleId) << ": " << cli::PlainLineEnds(text) << std::endl;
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
