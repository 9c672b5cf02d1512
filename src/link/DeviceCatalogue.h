#pragma once
// What each meter of the family can do, by its exact device name: a table that needs no port
// and no link. Work on files (show, export, print, program and protocol files) asks it directly;
// CDevice asks it for the meter it has recognised.
#include <cstdint>
#include <string>
#include <vector>

namespace kelvra {

struct DeviceCapabilities {
    const char* name;
    bool nebo210;
    bool nebo650;
    bool reducedUserMethods;
    bool calLineNeedsSpecialFirmware;
    bool ph;
    bool turbidity;
    int16_t minimumFirmware;
};

// Value types of the measurement columns.
enum ValueType : int32_t { ValueWholeNumber = 0, ValueDecimal = 1, ValueText = 2 };

// One column of a measurement table: its caption (a string-table id, or a fixed text where the
// id is 0), its width in twips and its value type.
struct ColumnSpec {
    int captionId;
    const char* fixedCaption;
    int16_t width;
    int32_t type;
};

// A measurement table with its captions as texts, ready to show.
struct TableConfig {
    std::vector<std::string> headers;
    std::vector<int16_t> widths;  // twips
    std::vector<int32_t> types;   // ValueType
    int16_t columns = 0;
};

namespace catalogue {

// The twelve device names the program knows, in the order of its capability table.
const std::vector<std::string>& KnownDeviceNames();
// The entry of a name (exact and case-sensitive), or nullptr for a name the program does not know.
const DeviceCapabilities* Find(const std::string& name);

bool IsNebo210(const std::string& name);
bool IsNebo650(const std::string& name);
bool HasReducedUserMethods(const std::string& name);
// The calibration line needs the special firmware on the two turbidity photometers.
bool SupportsCalLine(const std::string& name, bool specialFirmware);
bool SupportsPH(const std::string& name);
bool SupportsTurbidity(const std::string& name);
// The oldest firmware the program works with on this meter (180 for names it does not know).
int16_t MinimumFirmware(const std::string& name);
// Whether the firmware identification names one of the special firmwares.
bool IsSpecialFirmwareId(const std::string& firmwareId);

// The column set of a meter's measurement table: 7 columns for a Nebo 210, 10 for a Nebo 650,
// 14 for any other name.
const std::vector<ColumnSpec>& TableLayout(const std::string& name);
// The same with the captions looked up in the string table.
TableConfig TableConfigFor(const std::string& name);

}  // namespace catalogue
}  // namespace kelvra
