#pragma once
// The calibration protocol as a printout: the lines, and printing them on the PagePrinter.
#include <string>
#include <vector>

#include "core/Convert.h"

namespace kelvra {

class CCalProtocol;
class PagePrinter;
class DateTimeTexts;

// The printout's lines of the protocol held, every one that is not empty 12 blanks in; `now` is
// the moment of printing. False (no lines) when no valid protocol is held.
bool CalProtocolPrintLines(CCalProtocol& protocol, DateTimeTexts& texts, const DateTime& now,
                           std::vector<std::string>& lines);

// Prints the protocol held; false, with nothing printed, when there is none.
bool PrintCalProtocol(PagePrinter& print, CCalProtocol& protocol, DateTimeTexts& texts, const DateTime& now);

}  // namespace kelvra
