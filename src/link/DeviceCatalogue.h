#pragma once
// What each meter of the family can do, by its exact device name: a table that needs no port
// and no link. Work on files (show, export, print, program and protocol files) asks it directly;
// CDevice asks it for the meter it has recognised. Nothing else knows a meter by its name: the
// rest of the program asks what a meter can do, so a new meter is a new entry here.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kelvra {

// The two kinds of calibration protocol a meter may keep.
enum class ProtocolKind { PH, Turbidity };

// The columns of a meter's measurement records, named by what they hold. A set has at most 14
// columns: the record arrays of the grid, the export and the printout have 14 slots.
enum class ColumnSet {
    ProgramTwoValues,    // 14: the program, citation form, mode and dilution, then two values
    OneValue,            // 7: one value with its unit and status
    OneValueCalibrated,  // 10: one value, the quality-assurance flags and the calibration's date and time
};

// The calibration protocols a meter keeps.
struct ProtocolKinds {
    bool ph = false;
    bool turbidity = false;
    // The turbidity protocol in the extended layout ("U.587": the calibration type and up to
    // five standards) rather than the plain one ("U.585").
    bool extendedTurbidity = false;

    constexpr bool Has(ProtocolKind kind) const { return kind == ProtocolKind::PH ? ph : turbidity; }
};

struct DeviceCapabilities {
    const char* name;
    ColumnSet columns = ColumnSet::ProgramTwoValues;
    ProtocolKinds protocols;
    // The user programs' places run from 900 to this number; 0 for a meter without user programs.
    int16_t lastUserProgram = 999;
    // The calibration line of a user program needs one of the special firmwares.
    bool calLineNeedsSpecialFirmware = false;
    // The oldest firmware the program works with.
    int16_t minimumFirmware = 180;
};

// Which meters a search takes.
enum class MeterSearch {
    AnyKnownMeter,
    // The single-model installation: only the turbidimeters with the extended protocol.
    ExtendedTurbidityOnly,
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

// Whether a search of that kind takes the meter.
bool Accepts(MeterSearch search, const std::string& name);
// The oldest firmware the program works with on this meter (180 for names it does not know).
int16_t MinimumFirmware(const std::string& name);
// Whether the firmware identification names one of the special firmwares.
bool IsSpecialFirmwareId(const std::string& firmwareId);

// The column set of a meter's records; a name the program does not know (or none) has the
// photometers' 14 columns.
ColumnSet ColumnSetOf(const std::string& name);
const std::vector<ColumnSpec>& TableLayout(ColumnSet columns);
// The same with the captions looked up in the string table.
TableConfig TableConfigFor(ColumnSet columns);
// The column line a data file of this set is written with.
std::string_view FileColumnLine(ColumnSet columns);
// Whether a data file's column line is one the program reads (any set's own line).
bool IsFileColumnLine(std::string_view line);

}  // namespace catalogue
}  // namespace kelvra
