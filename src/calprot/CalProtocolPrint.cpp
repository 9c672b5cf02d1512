/*
 * Builds the printout of the held protocol as a list of text lines and sends them to a PagePrinter
 * only once the list is complete. CalProtocolPrintLines asks the protocol for its header, then for
 * either the pH or the turbidity data, depending on IsProtocolPH. It formats the values with
 * CCalProtocol's text helpers and places a fixed head block of title, print time, meter and
 * calibration lines before the kind-specific body.
 */
#include "calprot/CalProtocolPrint.h"

#include <array>

#include "calprot/CCalProtocol.h"
#include "core/Platform.h"
#include "core/StringTable.h"
#include "print/PagePrinter.h"

namespace kelvra {

bool CalProtocolPrintLines(CCalProtocol& protocol, DateTimeTexts& texts, const DateTime& now,
                           std::vector<std::string>& lines)
{
    lines.clear();
    std::string meter, serial, user;
    // Without a valid protocol this fails here, and `lines` stays empty.
    if (!protocol.GetProtocolHeader(meter, serial, user)) return false;
    const std::string in = PagePrinter::kIndent;
    std::string date, time, interval, mode;
    int16_t points = 0;
    std::vector<std::string> body;
    if (protocol.IsProtocolPH()) {
        std::string slope, asy, sensor;
        bool fahrenheit = false, percent = false;
        std::array<std::string, calprot::kMaxBufferPoints> ph, mv, temp;
        // This overwrites meter, serial and user again, and fails if the held protocol's count or
        // date does not pass GetProtocolCommon.
        if (!protocol.GetProtocolPH(meter, serial, user, date, time, interval, mode, slope, asy, sensor, fahrenheit,
                                    percent, points, ph, mv, temp))
            return false;
        body.push_back(in + ResText(1225) + " " + protocol.SlopeText(slope, percent));
        body.push_back(in + ResText(1226) + " " + CCalProtocol::VoltageText(asy));
        body.push_back(in + ResText(1227) + " " + sensor);
        body.push_back("");
        // Bounded by both the reported count and the array size, so a count beyond the slots
        // cannot index past the arrays.
        for (int k = 0; k < points && k < calprot::kMaxBufferPoints; ++k)
            body.push_back(in + "#" + std::to_string(k + 1) + "\t" + ph[k] + "\t" + CCalProtocol::VoltageText(mv[k]) + "\t" +
                           protocol.TemperatureText(temp[k], fahrenheit));
        body.push_back("");
    } else {
        std::array<std::string, calprot::kMaxStandards> standards;
        if (!protocol.GetProtocolTurbidity(meter, serial, user, date, time, interval, mode, points, standards))
            return false;
        // LOT data appears only in the turbidity printout; it is read straight from the record, so
        // unsaved changes are printed too.
        const CalProtocolLot& lot = protocol.GetChargeID();
        body.push_back("");
        body.push_back(in + ResText(1232) + " " + lot.strLOTTotal);
        body.push_back(in + ResText(1233) + " " + lot.strExpiry);
        body.push_back(in + ResText(1234) + " " + lot.strManufacturer);
        // Each standard is paired with the LOT entry at the same index.
        for (int k = 0; k < points && k < calprot::kMaxStandards; ++k)
            body.push_back(in + CCalProtocol::StandardText(standards[k]) + ": " + lot.strLOTStd[k] + " " + ResText(1026));
        body.push_back("");
    }
    // The head uses `now` as the print time, separate from the calibration date and time that
    // follow it.
    lines = {"",
             "",
             in + ResText(protocol.IsProtocolPH() ? 1220 : 1219),
             in + texts.ShortDate(now) + " " + texts.LongTime(now),
             "",
             in + ResText(1063) + " " + meter,
             in + ResText(1064) + " " + serial,
             in + ResText(1176) + " " + user,
             "",
             in + ResText(1049) + " " + date,
             in + ResText(1050) + " " + time,
             in + ResText(1222) + " " + CCalProtocol::IntervalText(interval),
             in + ResText(1224) + " " + mode};
    lines.insert(lines.end(), body.begin(), body.end());
    return true;
}

bool PrintCalProtocol(PagePrinter& print, CCalProtocol& protocol, DateTimeTexts& texts, const DateTime& now)
{
    std::vector<std::string> lines;
    // Composed before the job starts: without a protocol nothing goes to the printer.
    if (!CalProtocolPrintLines(protocol, texts, now, lines)) return false;
    return print.PrintLines(lines);
}

}  // namespace kelvra
