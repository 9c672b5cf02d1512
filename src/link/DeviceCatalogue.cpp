/*
 * Holds the fixed catalogue of known meters and of the three column sets their records use, and
 * answers lookups by meter name. Each lookup goes through Find, a linear, exact-name search over
 * kDevices; an unknown name gets a fallback value rather than an error. Column sets link a meter's
 * records to the table shown on screen and to the column line a data file is read and written
 * with.
 */
#include "link/DeviceCatalogue.h"

#include "core/StringTable.h"

namespace kelvra::catalogue {

namespace {

// Protocol sets shared by several devices below; any flag left out of an initializer is false.
constexpr ProtocolKinds kPH{.ph = true};
constexpr ProtocolKinds kPHAndTurbidity{.ph = true, .turbidity = true};
constexpr ProtocolKinds kNoProtocols{};
constexpr ProtocolKinds kTurbidity{.turbidity = true};
constexpr ProtocolKinds kExtendedTurbidity{.turbidity = true, .extendedTurbidity = true};

// Searched in order and listed in this order by KnownDeviceNames. Entries that do not set
// calLineNeedsSpecialFirmware or minimumFirmware take the defaults of DeviceCapabilities.
constexpr DeviceCapabilities kDevices[] = {
    {.name = "Quantilux", .columns = ColumnSet::ProgramTwoValues, .protocols = kPH, .lastUserProgram = 999},
    {.name = "Quantilux Turb", .columns = ColumnSet::ProgramTwoValues, .protocols = kPHAndTurbidity,
     .lastUserProgram = 999, .calLineNeedsSpecialFirmware = true},
    {.name = "Quantilux pH", .columns = ColumnSet::ProgramTwoValues, .protocols = kPH, .lastUserProgram = 999},
    {.name = "Quantilux STD", .columns = ColumnSet::ProgramTwoValues, .protocols = kNoProtocols,
     .lastUserProgram = 949},
    {.name = "R-7100", .columns = ColumnSet::ProgramTwoValues, .protocols = kNoProtocols, .lastUserProgram = 949},
    {.name = "R-7100 Pro", .columns = ColumnSet::ProgramTwoValues, .protocols = kPH, .lastUserProgram = 999},
    {.name = "R-7100 Turb", .columns = ColumnSet::ProgramTwoValues, .protocols = kPHAndTurbidity,
     .lastUserProgram = 999, .calLineNeedsSpecialFirmware = true},
    {.name = "DEVICENAME", .columns = ColumnSet::ProgramTwoValues, .protocols = kPHAndTurbidity,
     .lastUserProgram = 999},
    {.name = "Nebo 210 IR", .columns = ColumnSet::OneValue, .protocols = kTurbidity, .lastUserProgram = 0,
     .minimumFirmware = 160},
    {.name = "Nebo 210 T", .columns = ColumnSet::OneValue, .protocols = kTurbidity, .lastUserProgram = 0,
     .minimumFirmware = 160},
    {.name = "Nebo 650 IR", .columns = ColumnSet::OneValueCalibrated, .protocols = kExtendedTurbidity,
     .lastUserProgram = 0, .minimumFirmware = 242},
    {.name = "Nebo 650 T", .columns = ColumnSet::OneValueCalibrated, .protocols = kExtendedTurbidity,
     .lastUserProgram = 0, .minimumFirmware = 242},
};

// Firmware identifications of the special firmware that gives the turbidity photometers the
// calibration line.
constexpr const char* kSpecialFirmware[] = {"027291", "027290", "030909", "030910"};

// Ties a column set to its columns and its file lines. Because it holds a std::vector, the table
// below is const rather than constexpr.
struct ColumnSetEntry {
    ColumnSet set;
    // The set's own column line in a data file; a file with any set's line is read.
    const char* fileLine;
    // The line a data file of the set is written with.
    const char* savedLine;
    // A captionId of 0 means fixedCaption is shown instead of a string-table text.
    std::vector<ColumnSpec> columns;
};

constexpr const char* kTenColumnLine = "NO;DATE;TIME;ID;VALUE;UNIT;VALID;FLAGS;CALDATE;CALTIME";

// The three sets have 14, 7 and 10 columns.
const ColumnSetEntry kColumnSets[] = {
    {.set = ColumnSet::ProgramTwoValues,
     .fileLine = "NO;DATE;TIME;ID;PROG;CIT;AR/BV;DIL;VALUE1;UNIT1;VALID1;VALUE2;UNIT2;VALID2",
     .savedLine = "NO;DATE;TIME;ID;PROG;CIT;AR/BV;DIL;VALUE1;UNIT1;VALID1;VALUE2;UNIT2;VALID2",
     .columns = {{1037, "", 500, ValueWholeNumber}, {1038, "", 800, ValueText},      {1039, "", 800, ValueText},
                 {0, "ID", 500, ValueWholeNumber},  {0, "PROG", 800, ValueWholeNumber}, {1040, "", 1000, ValueText},
                 {1041, "", 1000, ValueText},       {1042, "", 800, ValueText},      {1043, "", 800, ValueDecimal},
                 {1044, "", 1000, ValueText},       {1045, "", 800, ValueText},      {1046, "", 800, ValueDecimal},
                 {1047, "", 1000, ValueText},       {1048, "", 800, ValueText}}},
    // The files of the seven-column meters have always carried the ten-column line.
    {.set = ColumnSet::OneValue,
     .fileLine = "NO;DATE;TIME;ID;VALUE;UNIT;VALID",
     .savedLine = kTenColumnLine,
     .columns = {{1037, "", 500, ValueWholeNumber}, {1038, "", 800, ValueText}, {1039, "", 800, ValueText},
                 {0, "ID", 500, ValueWholeNumber}, {1065, "", 800, ValueDecimal}, {1066, "", 1000, ValueText},
                 {1067, "", 800, ValueText}}},
    {.set = ColumnSet::OneValueCalibrated,
     .fileLine = kTenColumnLine,
     .savedLine = kTenColumnLine,
     .columns = {{1037, "", 500, ValueWholeNumber}, {1038, "", 800, ValueText},    {1039, "", 800, ValueText},
                 {0, "ID", 500, ValueWholeNumber},  {1065, "", 800, ValueDecimal}, {1066, "", 1000, ValueText},
                 {1067, "", 800, ValueText},        {1241, "", 1600, ValueText},   {1242, "", 1000, ValueText},
                 {1243, "", 800, ValueText}}},
};

// A set missing from the table falls back to its first entry, the ProgramTwoValues set.
const ColumnSetEntry& EntryOf(ColumnSet columns)
{
    for (const ColumnSetEntry& e : kColumnSets)
        if (e.set == columns) return e;
    return kColumnSets[0];
}

}  // namespace

// Built once, on the first call, from kDevices in table order.
const std::vector<std::string>& KnownDeviceNames()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v;
        for (const DeviceCapabilities& c : kDevices) v.emplace_back(c.name);
        return v;
    }();
    return names;
}

// Needs the exact name, case included; nullptr for any other.
const DeviceCapabilities* Find(const std::string& name)
{
    for (const DeviceCapabilities& c : kDevices)
        if (name == c.name) return &c;
    return nullptr;
}

// An unknown name is never accepted. AnyKnownMeter takes every catalogued name, and any other
// search takes only meters with extendedTurbidity, which here are the two Nebo 650 models.
bool Accepts(MeterSearch search, const std::string& name)
{
    const DeviceCapabilities* c = Find(name);
    if (!c) return false;
    return search == MeterSearch::AnyKnownMeter || c->protocols.extendedTurbidity;
}

// A name that is not catalogued gets 180.
int16_t MinimumFirmware(const std::string& name)
{
    const DeviceCapabilities* c = Find(name);
    return c ? c->minimumFirmware : 180;
}

// Matches a special identification anywhere in `firmwareId`, so a longer text that contains
// "027290" counts too.
bool IsSpecialFirmwareId(const std::string& firmwareId)
{
    for (const char* special : kSpecialFirmware)
        if (firmwareId.find(special) != std::string::npos) return true;
    return false;
}

// Unknown names are treated as the program-and-two-values meters.
ColumnSet ColumnSetOf(const std::string& name)
{
    const DeviceCapabilities* c = Find(name);
    return c ? c->columns : ColumnSet::ProgramTwoValues;
}

const std::vector<ColumnSpec>& TableLayout(ColumnSet columns) { return EntryOf(columns).columns; }

// Builds the headers, widths and types in column order, with the column count taken from the
// number of headers. ProgramTwoValues, for example, gives 14 columns, of which "ID" and "PROG"
// have fixed captions.
TableConfig TableConfigFor(ColumnSet columns)
{
    TableConfig t;
    for (const ColumnSpec& col : TableLayout(columns)) {
        t.headers.push_back(col.captionId ? ResText(col.captionId) : col.fixedCaption);
        t.widths.push_back(col.width);
        t.types.push_back(col.type);
    }
    t.columns = static_cast<int16_t>(t.headers.size());
    return t;
}

// Returns the saved line, not the read one: a OneValue file is written with the ten-column line
// although its own line has seven columns.
std::string_view FileColumnLine(ColumnSet columns) { return EntryOf(columns).savedLine; }

// Compares whole lines exactly, so a line with extra spaces or a trailing "\r" is not recognised.
bool IsFileColumnLine(std::string_view line)
{
    for (const ColumnSetEntry& e : kColumnSets)
        if (line == e.fileLine) return true;
    return false;
}

}  // namespace kelvra::catalogue
