#pragma once
// Port numbers 1 to 256 and the devices behind them. A binding in "Settings.ini", section
// "Ports" (for example 3=/dev/ttyUSB0), comes first; otherwise each system has a fixed
// numbering (docs/ports.md):
//   Windows  n -> COMn
//   Linux    1-32 -> /dev/ttyS0-31, 33-96 -> /dev/ttyUSB0-63, 97-160 -> /dev/ttyACM0-63,
//            161-256 only through bindings
//   macOS    1-128 -> the /dev/cu.* devices sorted by name (Bluetooth ports left out),
//            129-256 only through bindings
#include <cstdint>
#include <string>
#include <vector>

namespace kelvra {

enum class PortSystem { Windows, Linux, MacOS };

constexpr int16_t kMaxPortNumber = 256;

// The device of port `n`, or "" when the number stands for no device. `binding` is the value of
// key n in section "Ports" ("" when there is none); `macDevices` the /dev/cu.* names present.
std::string PortDevice(int16_t n, PortSystem system, const std::string& binding,
                       const std::vector<std::string>& macDevices = {});

}  // namespace kelvra
