#include "link/DeviceCatalogue.h"

#include "core/StringTable.h"

namespace kelvra::catalogue {

namespace {

constexpr DeviceCapabilities kDevices[] = {
    {"Quantilux", false, false, false, false, true, false, 180},
    {"Quantilux Turb", false, false, false, true, true, true, 180},
    {"Quantilux pH", false, false, false, false, true, false, 180},
    {"Quantilux STD", false, false, true, false, false, false, 180},
    {"R-7100", false, false, true, false, false, false, 180},
    {"R-7100 Pro", false, false, false, false, true, false, 180},
    {"R-7100 Turb", false, false, false, true, true, true, 180},
    {"DEVICENAME", false, false, false, false, true, true, 180},
    {"Nebo 210 IR", true, false, false, false, false, true, 160},
    {"Nebo 210 T", true, false, false, false, false, true, 160},
    {"Nebo 650 IR", false, true, false, false, false, true, 242},
    {"Nebo 650 T", false, true, false, false, false, true, 242},
};

// Firmware identifications of the special firmware that gives the turbidity photometers the
// calibration line.
constexpr const char* kSpecialFirmware[] = {"027291", "027290", "030909", "030910"};

const std::vector<ColumnSpec> kNebo210Columns = {
    {1037, "", 500, ValueWholeNumber}, {1038, "", 800, ValueText},    {1039, "", 800, ValueText},
    {0, "ID", 500, ValueWholeNumber},  {1065, "", 800, ValueDecimal}, {1066, "", 1000, ValueText},
    {1067, "", 800, ValueText}};
const std::vector<ColumnSpec> kNebo650Columns = {
    {1037, "", 500, ValueWholeNumber}, {1038, "", 800, ValueText},    {1039, "", 800, ValueText},
    {0, "ID", 500, ValueWholeNumber},  {1065, "", 800, ValueDecimal}, {1066, "", 1000, ValueText},
    {1067, "", 800, ValueText},        {1241, "", 1600, ValueText},   {1242, "", 1000, ValueText},
    {1243, "", 800, ValueText}};
const std::vector<ColumnSpec> kPhotometerColumns = {
    {1037, "", 500, ValueWholeNumber}, {1038, "", 800, ValueText},      {1039, "", 800, ValueText},
    {0, "ID", 500, ValueWholeNumber},  {0, "PROG", 800, ValueWholeNumber}, {1040, "", 1000, ValueText},
    {1041, "", 1000, ValueText},       {1042, "", 800, ValueText},      {1043, "", 800, ValueDecimal},
    {1044, "", 1000, ValueText},       {1045, "", 800, ValueText},      {1046, "", 800, ValueDecimal},
    {1047, "", 1000, ValueText},       {1048, "", 800, ValueText}};

}  // namespace

const std::vector<std::string>& KnownDeviceNames()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v;
        for (const DeviceCapabilities& c : kDevices) v.emplace_back(c.name);
        return v;
    }();
    return names;
}

const DeviceCapabilities* Find(const std::string& name)
{
    for (const DeviceCapabilities& c : kDevices)
        if (name == c.name) return &c;
    return nullptr;
}

bool IsNebo210(const std::string& name)
{
    const DeviceCapabilities* c = Find(name);
    return c && c->nebo210;
}

bool IsNebo650(const std::string& name)
{
    const DeviceCapabilities* c = Find(name);
    return c && c->nebo650;
}

bool HasReducedUserMethods(const std::string& name)
{
    const DeviceCapabilities* c = Find(name);
    return c && c->reducedUserMethods;
}

bool SupportsCalLine(const std::string& name, bool specialFirmware)
{
    if (specialFirmware) return true;
    const DeviceCapabilities* c = Find(name);
    return !(c && c->calLineNeedsSpecialFirmware);
}

bool SupportsPH(const std::string& name)
{
    const DeviceCapabilities* c = Find(name);
    return c && c->ph;
}

bool SupportsTurbidity(const std::string& name)
{
    const DeviceCapabilities* c = Find(name);
    return c && c->turbidity;
}

int16_t MinimumFirmware(const std::string& name)
{
    const DeviceCapabilities* c = Find(name);
    return c ? c->minimumFirmware : 180;
}

bool IsSpecialFirmwareId(const std::string& firmwareId)
{
    for (const char* special : kSpecialFirmware)
        if (firmwareId.find(special) != std::string::npos) return true;
    return false;
}

const std::vector<ColumnSpec>& TableLayout(const std::string& name)
{
    if (IsNebo210(name)) return kNebo210Columns;
    if (IsNebo650(name)) return kNebo650Columns;
    return kPhotometerColumns;
}

TableConfig TableConfigFor(const std::string& name)
{
    TableConfig t;
    for (const ColumnSpec& col : TableLayout(name)) {
        t.headers.push_back(col.captionId ? ResText(col.captionId) : col.fixedCaption);
        t.widths.push_back(col.width);
        t.types.push_back(col.type);
    }
    t.columns = static_cast<int16_t>(t.headers.size());
    return t;
}

}  // namespace kelvra::catalogue
