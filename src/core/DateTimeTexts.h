#pragma once
// A date and a time as the user's regional settings write them (the system provides this).
#include <string>

#include "core/Convert.h"

namespace kelvra {

class DateTimeTexts {
public:
    virtual ~DateTimeTexts() = default;
    virtual std::string ShortDate(const DateTime& dt) = 0;  // e.g. "07.03.2024"
    virtual std::string LongTime(const DateTime& dt) = 0;   // e.g. "09:05:03"
};

}  // namespace kelvra
