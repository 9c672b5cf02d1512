#pragma once
// Shared pieces of the command line's commands.
#include <string>
#include <vector>

namespace kelvra::cli {

using Args = std::vector<std::string>;

// Removes `flag` from `args`; true when it was there.
bool TakeFlag(Args& args, const std::string& flag);
// "label:" padded with blanks to `width` characters, for aligned output.
std::string PadLabel(const std::string& label, size_t width);
// A text as a JSON string literal.
std::string JsonString(const std::string& text);

int Detect(const Args& args);

}  // namespace kelvra::cli
