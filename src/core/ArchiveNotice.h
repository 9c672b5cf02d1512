#pragma once
// What bringing something into the measurement archive came to, as the user is told it: a
// message (none where the archive is switched off) and whether it is a warning.
#include <string>

namespace kelvra {

struct ArchiveNotice {
    bool warning = false;
    std::string text;  // "" when there is nothing to tell
};

}  // namespace kelvra
