/*
 * Checks PortDevice, which turns a port number into a device path for one system, with a non-empty
 * binding from the settings used as given and the list of present devices used on macOS.
 */
#include "core/PortNames.h"

#include <gtest/gtest.h>

namespace kelvra {
namespace {

TEST(PortNames, EachSystemsNumberingAndBindingsFirst)
{
    // Only the cu.usbserial names are numbered, in sorted order, so number 1 is usbserial-A; the
    // Bluetooth port and the tty name are left out.
    const std::vector<std::string> mac = {"/dev/cu.usbserial-B", "/dev/cu.Bluetooth-Incoming-Port",
                                          "/dev/cu.usbserial-A", "/dev/tty.usbserial-A"};
    // On Linux, numbers 1 to 32 map to ttyS0 to ttyS31, 33 to 96 map to ttyUSB0 to ttyUSB63 and 97
    // to 160 map to ttyACM0 to ttyACM63; 161, 257 on Windows and a third macOS port all give an
    // empty path, and number 0 gives one even with a binding.
    const struct { int16_t n; PortSystem system; const char* binding; const char* device; } cases[] = {
        {1, PortSystem::Windows, "", "COM1"},        {256, PortSystem::Windows, "", "COM256"},
        {1, PortSystem::Linux, "", "/dev/ttyS0"},    {32, PortSystem::Linux, "", "/dev/ttyS31"},
        {33, PortSystem::Linux, "", "/dev/ttyUSB0"}, {96, PortSystem::Linux, "", "/dev/ttyUSB63"},
        {97, PortSystem::Linux, "", "/dev/ttyACM0"}, {160, PortSystem::Linux, "", "/dev/ttyACM63"},
        {161, PortSystem::Linux, "", ""},            {200, PortSystem::Linux, "/dev/pts/7", "/dev/pts/7"},
        {3, PortSystem::Linux, "/dev/ttyUSB0", "/dev/ttyUSB0"}, {5, PortSystem::Windows, "COM12", "COM12"},
        {1, PortSystem::MacOS, "", "/dev/cu.usbserial-A"}, {2, PortSystem::MacOS, "", "/dev/cu.usbserial-B"},
        {3, PortSystem::MacOS, "", ""},              {0, PortSystem::Linux, "/dev/x", ""},
        {257, PortSystem::Windows, "", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(PortDevice(c.n, c.system, c.binding, mac), c.device) << c.n << " " << c.binding;
}

}  // namespace
}  // namespace kelvra
