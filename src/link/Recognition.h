#pragma once
// What the user is told about a failed device search.
#include <cstdint>
#include <string>
#include <vector>

#include "link/DeviceCatalogue.h"

namespace kelvra {

// The message for a result of CDevice::Recognise other than 0: firmware too old (1201, 1202),
// version unreadable, another answer unreadable, otherwise no accepted meter (1245 for the single-model search, else 1060).
std::string RecognitionFailureText(int16_t result, MeterSearch search);
// The search an installation makes: the single-model one ("Settings.ini" [General]
// OnlyNebo650) takes only the turbidimeters with the extended protocol.
inline MeterSearch SearchOf(bool singleModel)
{
    return singleModel ? MeterSearch::ExtendedTurbidityOnly : MeterSearch::AnyKnownMeter;
}

class SerialPortProvider;
struct PortCheck;

// What the search found, for a search that found no meter: how many ports it tried (`scanned`)
// and, for every port that could not be opened, why. One line each.
std::vector<std::string> SearchDiagnosis(SerialPortProvider& ports, const std::vector<int16_t>& scanned);
// A port's state in words ("belegt: ..."); "" for a usable port or none.
std::string PortCheckText(const PortCheck& check);

}  // namespace kelvra
