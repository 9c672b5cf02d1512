#pragma once
// The command line's message boxes: the title and text on stderr. Questions cannot be asked
// without a user at the screen, so they take the cautious answer.
#include <iostream>

#include "app/StringTable.h"
#include "core/Reporter.h"

namespace kelvra {

class StderrReporter : public Reporter {
public:
    MsgAnswer Ask(MsgKind, int titleId, const std::string& text, MsgButtons buttons) override
    {
        std::string oneLine = text;
        for (size_t p = oneLine.find("\r\n"); p != std::string::npos; p = oneLine.find("\r\n", p + 1))
            oneLine.replace(p, 2, "\n");
        std::cerr << ResText(titleId) << ": " << oneLine << std::endl;
        switch (buttons) {
        case MsgButtons::Ok: return MsgAnswer::Ok;
        case MsgButtons::OkCancel: return MsgAnswer::Cancel;
        case MsgButtons::YesNo: return MsgAnswer::No;
        case MsgButtons::YesNoCancel: return MsgAnswer::Cancel;
        }
        return MsgAnswer::Cancel;
    }
};

}  // namespace kelvra
