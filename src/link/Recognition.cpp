/*
 * Turns the outcome of a device search into texts for the user. It gives the message for a
 * recognition result. When no meter was found, it also lists the ports tried and says why each
 * port that cannot be opened failed.
 */
#include "link/Recognition.h"

#include "core/StringTable.h"
#include "core/Platform.h"
#include "core/Reporter.h"

namespace kelvra {

std::string RecognitionFailureText(int16_t result, MeterSearch search)
{
    if (result == -2) return JoinLines({ResText(1201), ResText(1202)});
    if (result == -3) return ResText(txt::kVersionUnreadable);
    if (result == -4) return ResText(txt::kAnswerUnreadable);
    // Any other result, including codes not listed above, falls to the no-accepted-meter text of
    // the search kind.
    return ResText(search == MeterSearch::ExtendedTurbidityOnly ? 1245 : 1060);
}

std::string PortCheckText(const PortCheck& check)
{
    switch (check.state) {
    case PortCheck::Missing: return ResText(txt::kCheckMissing);
    case PortCheck::NoPermission:
        return (check.detail.empty() ? ResText(txt::kCheckOwnerOnly) : ResFormat(txt::kCheckNoPermission, {check.detail})) +
               (check.hint.empty() ? "" : " " + check.hint);
    case PortCheck::Busy: return ResText(txt::kCheckBusy);
    case PortCheck::Unusable: return ResFormat(txt::kCheckUnusable, {check.detail});
    // A usable port yields "", which makes SearchDiagnosis skip it.
    default: return "";
    }
}

std::vector<std::string> SearchDiagnosis(SerialPortProvider& ports, const std::vector<int16_t>& scanned)
{
    std::vector<std::string> lines;
    std::string tried;
    // Scanned {3, 7} gives PortText(3) + ", " + PortText(7) and the count 2.
    for (int16_t n : scanned) tried += (tried.empty() ? "" : ", ") + PortText(n);
    lines.push_back(scanned.empty() ? ResText(txt::kSearchNoPortTried)
                                    : ResFormat(txt::kSearchPortsTried, {std::to_string(scanned.size()), tried}));
    // Every port number from 1 to 256 is checked, not only the scanned ones.
    for (int16_t n = 1; n <= 256; ++n) {
        const PortCheck check = ports.CheckPort(n);
        const std::string why = PortCheckText(check);
        if (!why.empty()) lines.push_back(PortText(n) + " (" + check.device + "): " + why);
    }
    return lines;
}

}  // namespace kelvra
