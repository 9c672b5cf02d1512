// What one kind of meter knows about itself: identity, stored data, protocols.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace metersim {

// The record layout and the command set follow the family.
enum class Family { Photometer, Nebo210, Nebo650 };

struct Capabilities {
    Family family = Family::Photometer;
    bool ph = false;               // answers "U.586"
    bool turbidity = false;        // answers "U.585" ("U.587" too on a Nebo 650)
    bool reducedPrograms = false;  // user programs 900 to 949 only
};

// The capabilities of the twelve meter names (exact, case-sensitive); nothing for any other text.
std::optional<Capabilities> capabilitiesOf(const std::string& deviceName);

// Fields of a stored user-defined program, in the order of "U.500#14,":
// NO, MODEL, CUV, LAMBDA, MRB, MRE, E0, SLOPE, RES, FORM, UNIT, BLANKREQ, CALPSB, CALREQ.
using Program = std::array<std::string, 14>;

// All texts are line bytes (Windows-1252).
struct Profile {
    Capabilities caps;
    std::string name;
    std::string firmware;
    std::string serial;
    std::string firmwareId;            // empty: "U.592" is refused
    bool knowsVersionQuery = true;     // old firmware refuses "U.597" and "U.592"
    std::vector<std::string> records;  // one ";"-separated line each
    std::vector<Program> programs;
    // Payloads without lead-in and terminator; offered only where `caps` allow.
    std::string phProtocol;            // "U.586"
    std::string turbidityProtocol;     // "U.585" on all but the Nebo 650
    std::string extendedProtocol;      // "U.587", and "U.585" on a Nebo 650
    bool calibrated = true;            // false: the protocol commands are accepted with no content
};

// The pH protocol with 0 to 3 buffer points: 15 + 3n fields, or with none the 16-field
// answer (no buffer set, count 0, one closing field).
std::string phProtocolWithPoints(int points);

// The extended turbidity protocol with 0 to 5 standards: 10 + n fields.
std::string extendedProtocolWithStandards(int standards);

const std::vector<std::string>& profileNames();

// False for an unknown profile name.
bool makeProfile(const std::string& profileName, Profile& out);

// The profile whose family fits a device name, for "--name" without "--profile".
std::string profileForName(const std::string& deviceName);

// Number of ";"-separated fields of a record of this family: 14, 7 or 10.
std::size_t recordFieldCount(Family family);

// Deterministic, varied records 1..count in the family's layout.
std::vector<std::string> syntheticRecords(Family family, std::size_t count);

// Deterministic, varied user programs numbered 900, 901, ... (count at most 100).
std::vector<Program> syntheticPrograms(std::size_t count);

}  // namespace metersim
