/*
 * Turns a port number into a device name. A number outside 1 to kMaxPortNumber gives "". A
 * non-empty binding wins for any number in range. Otherwise the system's fixed numbering decides,
 * and on macOS that means the number's position in the filtered, sorted device list.
 */
#include "core/PortNames.h"

#include <algorithm>

namespace kelvra {

std::string PortDevice(int16_t n, PortSystem system, const std::string& binding,
                       const std::vector<std::string>& macDevices)
{
    if (n < 1 || n > kMaxPortNumber) return "";
    if (!binding.empty()) return binding;
    switch (system) {
    case PortSystem::Windows: return "COM" + std::to_string(n);
    case PortSystem::Linux:
        if (n <= 32) return "/dev/ttyS" + std::to_string(n - 1);
        // For n = 40: it is past 32 and not past 96, so the result is "/dev/ttyUSB" + (40 - 33),
        // that is "/dev/ttyUSB7".
        if (n <= 96) return "/dev/ttyUSB" + std::to_string(n - 33);
        if (n <= 160) return "/dev/ttyACM" + std::to_string(n - 97);
        return "";
    case PortSystem::MacOS: {
        std::vector<std::string> devices;
        for (const std::string& d : macDevices)
            if (d.rfind("/dev/cu.", 0) == 0 && d.find("Bluetooth") == std::string::npos) devices.push_back(d);
        // Sorting by byte order makes the numbering independent of the order in which the caller
        // lists the devices.
        std::sort(devices.begin(), devices.end());
        const size_t index = static_cast<size_t>(n - 1);
        return n <= 128 && index < devices.size() ? devices[index] : "";
    }
    }
    return "";
}

}  // namespace kelvra
