#include "link/Recognition.h"

#include "core/StringTable.h"
#include "core/Reporter.h"

namespace kelvra {

std::string RecognitionFailureText(int16_t result, bool fOnlyNebo650)
{
    if (result == -2) return JoinLines({ResText(1201), ResText(1202)});
    return ResText(fOnlyNebo650 ? 1245 : 1060);
}

}  // namespace kelvra
