// The version and identification answers of a device search: "U.597" (firmware version),
// "U.595" (device name), "U.596" (serial number) and "U.592" (firmware id), answered by a
// scripted meter on simulated time and read by CDevice::Identify as the search reads them.
// The input holds the four answers as the meter sends them, in that order, cut at 0x1E; an
// answer the input does not hold is a good one. Property: a meter that is taken is one the
// program knows, with a sufficient firmware and one-line values.
#include <map>
#include <string>

#include "FuzzTarget.h"
#include "link/CDevice.h"
#include "link/DeviceCatalogue.h"
#include "link/FakeSerial.h"
#include "link/MeterConversation.h"

using namespace kelvra;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view parts[4];
    const size_t given = fuzz::Parts(fuzz::Text(data, size), parts);
    std::map<std::string, std::string> answers = {
        {"U.400", "\r\n!\r\n>"},
        {"U.597", "\r\n2.05\r\n!\r\n>"},
        {"U.595", "\r\nNebo 650 T\r\n!\r\n>"},
        {"U.596", "\r\n123456\r\n!\r\n>"},
        {"U.592", "\r\nSTD\r\n!\r\n>"},
    };
    const char* commands[4] = {"U.597", "U.595", "U.596", "U.592"};
    for (size_t i = 0; i < given; ++i) answers[commands[i]] = std::string(parts[i]);

    // The parsing steps on their own, as a payload reaches them.
    test::FakeLink f;
    std::string payload;
    int16_t version = 0;
    if (MeterConversation::GetAnswerValue(answers["U.597"], payload, f.reporter) &&
        f.device.GetFirmwareVersion(payload, version))
        CDevice::FormatFirmwareVersion(version);

    f.world.ports[1].meter = [&answers](const std::string& command) -> std::vector<test::Reply> {
        const std::string key = command.substr(0, command.size() >= 2 ? command.size() - 2 : 0);
        const auto it = answers.find(key);
        return {{20, it == answers.end() ? std::string("\r\n?\r\n>") : it->second}};
    };
    std::string name, serial;
    const int16_t result = f.device.Identify(name, serial, MeterSearch::AnyKnownMeter).code;
    if (result != 0) return 0;
    fuzz::Expect(catalogue::Find(name) != nullptr, "a taken meter is a known one");
    fuzz::Expect(CDevice::IsFirmwareSufficient(f.device.FirmwareVersion(), name), "a taken meter has sufficient firmware");
    fuzz::Expect(name.find_first_of("\r\n") == std::string::npos && serial.find_first_of("\r\n") == std::string::npos,
                 "the name and the serial number are one line each");
    return 0;
}
