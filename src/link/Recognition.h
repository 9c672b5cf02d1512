#pragma once
// What the user is told about a failed device search.
#include <cstdint>
#include <string>

namespace kelvra {

// The message for a result of CDevice::Recognise other than 0: firmware too old (1201, 1202),
// otherwise no accepted meter (1245 in single-model mode, else 1060).
std::string RecognitionFailureText(int16_t result, bool fOnlyNebo650);

}  // namespace kelvra
