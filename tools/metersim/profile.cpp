/*
 * Builds the canned meter profiles and the generated bulk data the simulator serves. makeProfile
 * fills a Profile for one of the profileNames, starting from basics, which looks up the device's
 * Capabilities and sets the default protocol answers. capabilitiesOf and profileForName map a
 * device name to its capabilities and to a profile name. phProtocolWithPoints and
 * extendedProtocolWithStandards assemble protocol answers from fixed tables. syntheticRecords and
 * syntheticPrograms derive every varying field from mix, so the same count yields the same bytes.
 */
#include "profile.hpp"

#include <cstdint>
#include <cstdio>

namespace metersim {

namespace {

// Line bytes of the two units that most often carry non-ASCII characters.
const std::string degC = "\xB0" "C";
const std::string degDH = "\xB0" "dH";

// The calibrations the meters remember: a pH calibration with up to three buffers, the plain
// three-point turbidity calibration and one with up to five standards. Field 0 is a tag the
// client does not read.
const std::string phHead = "P,2024,3,15,14,5,9,1,-58.6,-2,3,7,0,0,";
// One row per buffer, three fields each, appended in row order.
const char* const phBuffers[3][3] = {{"4.01", "175", "24.8"}, {"7.00", "1", "24.9"}, {"10.01", "-174", "25.0"}};
const std::string defaultTurbidity = "T,2024,3,14,8,30,0,90";
// Standards are appended in this order, so N standards are always the first N entries.
const char* const turbidityStandards[5] = {"0.02", "10.0", "100", "1000", "4000"};

Profile basics(const std::string& name)
{
    Profile p;
    p.name = name;
    // The name must be one capabilitiesOf knows, because its result is dereferenced without a
    // check.
    p.caps = *capabilitiesOf(name);
    // These defaults, three buffers and five standards, apply to every profile that makeProfile
    // builds.
    p.phProtocol = phProtocolWithPoints(3);
    p.turbidityProtocol = defaultTurbidity;
    p.extendedProtocol = extendedProtocolWithStandards(5);
    return p;
}

Program program(const char* no, const char* model, const char* cuv, const char* lambda,
                const char* mrb, const char* mre, const char* e0, const char* slope,
                const char* res, const std::string& form, const std::string& unit,
                const char* blank, const char* calPossible, const char* calRequired)
{
    // The argument order is the field order of Program: field 0 is the number, which the meter
    // parses, and the meter inserts the lock field before field 6 when reading a program back.
    return {no, model, cuv, lambda, mrb, mre, e0, slope, res, form, unit, blank, calPossible, calRequired};
}

std::vector<Program> demoPrograms()
{
    // All three numbers fall within 900 to 949, so they survive the meter's range check on every
    // family.
    return {
        program("901", "FE-L", "16", "557", "0.02", "2.00", "0.012", "0.465", "0.01", "Fe", "mg/l", "1", "1", "0"),
        program("902", "GH-1", "28", "610", "0.5", "25.0", "0.030", "0.041", "0.1", "GH", degDH, "0", "1", "0"),
        program("910", "NO3", "13", "436", "0.1", "30.0", "0.000", "0.0215", "0.1", "NO3-N", "mg/l", "1", "0", "0"),
    };
}

std::vector<std::string> photometerRecords()
{
    // Each line has 14 fields, matching recordFieldCount for photometers; results without a second
    // value end in three empty fields.
    return {
        "1;15.03.2024;09:12:44;1;901;Fe;AR;1:1;0.52;mg/l;OK;;;",
        "2;15.03.2024;09:15:02;1;902;GH;AR;1:1;14.2;" + degDH + ";OK;2.54;mmol/l;OK",
        "3;15.03.2024;09:20:31;2;910;NO3-N;AR;1:1;>30.0;mg/l;OR;;;",
        "4;15.03.2024;09:24:10;2;910;NO3-N;AR;1:10;41.7;mg/l;OK;184.6;mg/l NO3;OK",
        "5;15.03.2024;09:31:55;3;pH;pH;;;7.02;pH;OK;24.8;" + degC + ";OK",
        "6;15.03.2024;09:40:18;3;320;P-PO4;BW;1:1;0.000;mg/l;OK;;;",
        "7;15.03.2024;09:42:07;4;320;P-PO4;AR;1:1;0.38;mg/l;OK;1.16;mg/l PO4;OK",
        "8;18.03.2024;13:02:59;5;901;Fe;Cal;1:1;1.00;mg/l;OK;;;",
        "9;18.03.2024;13:05:40;5;pH;pH;;;6.48;pH;OK;21.3;" + degC + ";OK",
        "10;18.03.2024;13:10:12;6;902;GH;AR;1:1;<0.5;" + degDH + ";UR;;;",
    };
}

std::vector<std::string> nebo210Records()
{
    // Seven fields per line.
    return {
        "1;14.03.2024;10:01:12;17;0.47;FNU;OK",
        "2;14.03.2024;10:03:40;17;0.45;FNU;OK",
        "3;14.03.2024;10:12:05;18;12.8;FNU;OK",
        "4;14.03.2024;10:20:33;19;>1100;FNU;OR",
        "5;15.03.2024;08:44:19;20;3.92;NTU;OK",
        "6;15.03.2024;08:47:51;21;0.08;NTU;OK",
    };
}

std::vector<std::string> nebo650Records()
{
    // Ten fields per line; the seventh-to-last field may be empty.
    return {
        "1;14.03.2024;10:01:12;17;0.47;FNU;OK;AQS;14.03.2024;08:30:00",
        "2;14.03.2024;10:03:40;17;0.45;FNU;OK;;14.03.2024;08:30:00",
        "3;14.03.2024;10:12:05;18;128;FNU;OK;Kal;14.03.2024;08:30:00",
        "4;14.03.2024;10:20:33;19;>4000;NTU;OR;;14.03.2024;08:30:00",
        "5;15.03.2024;08:44:19;20;3.92;NTU;OK;AQS;14.03.2024;08:30:00",
    };
}

// Small deterministic generator, so that the same count gives the same bytes everywhere.
std::uint32_t mix(std::uint32_t x)
{
    // Each xor-shift and multiply step spreads bits across the whole word; the multiplications
    // wrap modulo 2^32 because the type is unsigned.
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

}  // namespace

std::optional<Capabilities> capabilitiesOf(const std::string& deviceName)
{
    struct Entry { const char* name; Capabilities caps; };
    static const Entry table[] = {
        {"Quantilux", {Family::Photometer, true, false, false}},
        {"Quantilux Turb", {Family::Photometer, true, true, false}},
        {"Quantilux pH", {Family::Photometer, true, false, false}},
        {"Quantilux STD", {Family::Photometer, false, false, true}},
        {"R-7100", {Family::Photometer, false, false, true}},
        {"R-7100 Pro", {Family::Photometer, true, false, false}},
        {"R-7100 Turb", {Family::Photometer, true, true, false}},
        {"DEVICENAME", {Family::Photometer, true, true, false}},
        {"Nebo 210 IR", {Family::Nebo210, false, true, false}},
        {"Nebo 210 T", {Family::Nebo210, false, true, false}},
        {"Nebo 650 IR", {Family::Nebo650, false, true, false}},
        {"Nebo 650 T", {Family::Nebo650, false, true, false}},
    };
    for (const auto& e : table) {
        // The match is exact and case-sensitive; a name not in the table gives nullopt.
        if (deviceName == e.name) return e.caps;
    }
    return std::nullopt;
}

std::string phProtocolWithPoints(int points)
{
    // With no points the answer is the 14 head fields plus "0,0", the 16-field form. With 2 points
    // it ends "2,4.01,175,24.8,7.00,1,24.9".
    if (points <= 0) return phHead + "0,0";
    std::string out = phHead + std::to_string(points);
    // The loop also stops at the three table rows, whatever count was written.
    for (int i = 0; i < points && i < 3; ++i) {
        for (const char* field : phBuffers[i]) out += std::string(",") + field;
    }
    return out;
}

std::string extendedProtocolWithStandards(int standards)
{
    // For 2 standards this gives defaultTurbidity + ",2-P StdCAL,2,0.02,10.0"; for 0 it ends ",0-P
    // StdCAL,0".
    std::string out = defaultTurbidity + "," + std::to_string(standards) + "-P StdCAL," + std::to_string(standards);
    for (int i = 0; i < standards && i < 5; ++i) out += std::string(",") + turbidityStandards[i];
    return out;
}

const std::vector<std::string>& profileNames()
{
    // Options validation checks --profile against this same list, so a new profile needs a branch
    // in makeProfile as well.
    static const std::vector<std::string> names = {"photometer-ph", "nebo210", "nebo650", "old-firmware"};
    return names;
}

bool makeProfile(const std::string& profileName, Profile& out)
{
    if (profileName == "photometer-ph") {
        out = basics("Quantilux pH");
        out.firmware = "2.10";
        out.serial = "QP2403151";
        out.firmwareId = "QLX-PH 027180 V2.10";
        out.records = photometerRecords();
        out.programs = demoPrograms();
    } else if (profileName == "nebo210") {
        out = basics("Nebo 210 IR");
        out.firmware = "1.62";
        out.serial = "N21-00417";
        out.records = nebo210Records();
    } else if (profileName == "nebo650") {
        out = basics("Nebo 650 IR");
        out.firmware = "2.42";
        out.serial = "N65-01138";
        out.firmwareId = "NB650 031002 V2.42";
        out.records = nebo650Records();
    } else if (profileName == "old-firmware") {
        out = basics("Quantilux");
        out.firmware = "1.52";
        out.serial = "Q0911007";
        // This profile refuses U.597 and U.592, and keeps only the first four records and the
        // first program (901).
        out.knowsVersionQuery = false;
        out.records = photometerRecords();
        out.records.resize(4);
        out.programs = demoPrograms();
        out.programs.resize(1);
    } else {
        return false;
    }
    return true;
}

std::string profileForName(const std::string& deviceName)
{
    const auto caps = capabilitiesOf(deviceName);
    // Photometer-family names and unknown names both fall through to photometer-ph.
    if (caps && caps->family == Family::Nebo210) return "nebo210";
    if (caps && caps->family == Family::Nebo650) return "nebo650";
    return "photometer-ph";
}

// These counts match the field counts of the canned and synthetic records for each family.
std::size_t recordFieldCount(Family family)
{
    switch (family) {
    case Family::Nebo210: return 7;
    case Family::Nebo650: return 10;
    case Family::Photometer: break;
    }
    return 14;
}

std::vector<std::string> syntheticRecords(Family family, std::size_t count)
{
    struct Method { const char* prog; const char* form; const char* unit; int scale; };
    static const Method methods[] = {
        {"901", "Fe", "mg/l", 100},         {"902", "GH", "\xB0" "dH", 10},
        {"910", "NO3-N", "mg/l", 10},        {"320", "P-PO4", "mg/l", 100},
        {"pH", "pH", "pH", 100},
    };
    static const char* const turbidityUnits[] = {"FNU", "NTU"};

    std::vector<std::string> out;
    out.reserve(count);
    char buf[160];
    for (std::size_t i = 0; i < count; ++i) {
        // Each record's random word depends only on its index, so records can be regenerated
        // independently.
        const auto r = mix(static_cast<std::uint32_t>(i) * 2654435761U + 12345U);
        // One measurement every seven minutes from 1 January 2024, with 28-day months to keep
        // the dates valid without a calendar.
        const std::size_t minutes = i * 7;
        // For example, i = 300 gives minute 2100: day 2 of month 1, at 11:00, with the seconds
        // taken from r.
        const unsigned day = 1 + (minutes / 1440) % 28;
        const unsigned month = 1 + (minutes / (1440 * 28)) % 12;
        const unsigned year = 2024 + static_cast<unsigned>(minutes / (1440 * 28 * 12));
        const unsigned hh = (minutes / 60) % 24;
        const unsigned mm = minutes % 60;
        const unsigned ss = r % 60;
        // The sample id runs from 1 to 999; about one record in 17 is marked OR instead of OK.
        const unsigned id = 1 + (r >> 8) % 999;
        const bool ok = (r >> 20) % 17 != 0;
        const unsigned no = static_cast<unsigned>(i + 1);

        std::string line;
        if (family == Family::Photometer) {
            const Method& m = methods[(r >> 4) % 5];
            // raw runs from 0 to 1999 and prints with two decimals, so 1234 becomes "12.34".
            const unsigned raw = (r >> 12) % 2000;
            std::snprintf(buf, sizeof buf, "%u;%02u.%02u.%04u;%02u:%02u:%02u;%u;%s;%s;AR;1:1;%u.%02u;",
                          no, day, month, year, hh, mm, ss, id, m.prog, m.form, raw / 100, raw % 100);
            line = buf;
            line += m.unit;
            line += ok ? ";OK;" : ";OR;";
            // Only the "pH" method starts with 'p'. It adds a temperature from 15.0 to 24.9 with
            // its unit and status; the others add three empty fields, so both kinds have 14
            // fields.
            if (m.prog[0] == 'p') {
                std::snprintf(buf, sizeof buf, "%u.%u;", 15 + (r >> 3) % 10, (r >> 7) % 10);
                line += buf;
                line += "\xB0" "C;OK";
            } else {
                line += ";;";
            }
        } else {
            // raw runs up to 99999, so values range from "0.00" to "999.99".
            const unsigned raw = (r >> 12) % 100000;
            std::snprintf(buf, sizeof buf, "%u;%02u.%02u.%04u;%02u:%02u:%02u;%u;%u.%02u;%s;%s",
                          no, day, month, year, hh, mm, ss, id, raw / 100, raw % 100,
                          turbidityUnits[(r >> 2) & 1], ok ? "OK" : "OR");
            line = buf;
            if (family == Family::Nebo650) {
                // The 650 family adds three fields: "AQS" on about a third of records, and a
                // calibration date equal to the measurement day at a fixed time.
                std::snprintf(buf, sizeof buf, ";%s;%02u.%02u.%04u;08:30:00",
                              (r >> 5) % 3 == 0 ? "AQS" : "", day, month, year);
                line += buf;
            }
        }
        out.push_back(std::move(line));
    }
    return out;
}

std::vector<Program> syntheticPrograms(std::size_t count)
{
    static const char* const cuvettes[] = {"13", "16", "28"};
    static const char* const wavelengths[] = {"436", "517", "557", "594", "610", "690"};
    static const char* const resolutions[] = {"0.0001", "0.001", "0.01", "0.1", "1", "2", "5", "10", "100"};
    static const char* const forms[] = {"Fe", "Mn", "NO3-N", "PO4-P", "Cu", "Cr(VI)", "SiO2"};
    static const std::string units[] = {"mg/l", "\xB5g/l", degDH, "mmol/l"};

    std::vector<Program> out;
    char buf[32];
    // The cap of 100 keeps numbers within 900 to 999. On meters with reduced user methods, the
    // Meter constructor drops those above 949.
    for (std::size_t i = 0; i < count && i < 100; ++i) {
        const auto r = mix(static_cast<std::uint32_t>(i) * 40503U + 977U);
        Program p;
        p[0] = std::to_string(900 + i);
        std::snprintf(buf, sizeof buf, "U%u", static_cast<unsigned>(i) % 10000);
        p[1] = buf;
        p[2] = cuvettes[r % 3];
        p[3] = wavelengths[(r >> 2) % 6];
        // A line the photometer can measure over the whole range: E0 + SLOPE * MRE stays below 2.0.
        const unsigned e0 = (r >> 17) % 40;          // thousandths
        const unsigned slope = 500 + (r >> 7) % 9500;  // ten-thousandths
        // For example, e0 = 20 and slope = 1000 give (1980 * 90) / 1000 = 178 tenths, so MRE is
        // "17.8" and 0.020 + 0.1000 * 17.8 = 1.80. The smallest slope, 500, gives at most "36.0".
        const unsigned mre = (2000 - e0) * 90 / slope;  // tenths: nine tenths of the reachable range
        // The measuring range starts somewhere from 0.00 to 0.09.
        std::snprintf(buf, sizeof buf, "0.%02u", (r >> 5) % 10);
        p[4] = buf;
        std::snprintf(buf, sizeof buf, "%u.%u", mre / 10, mre % 10);
        p[5] = buf;
        std::snprintf(buf, sizeof buf, "0.%03u", e0);
        p[6] = buf;
        // slope is in ten-thousandths, so 1000 prints as "0.1000".
        std::snprintf(buf, sizeof buf, "%u.%04u", slope / 10000, slope % 10000);
        p[7] = buf;
        p[8] = resolutions[(r >> 13) % 9];
        p[9] = forms[(r >> 19) % 7];
        p[10] = units[(r >> 23) % 4];
        // The last three fields are independent bits of r, each "1" or "0".
        p[11] = (r >> 26) & 1 ? "1" : "0";
        p[12] = (r >> 27) & 1 ? "1" : "0";
        p[13] = (r >> 28) & 1 ? "1" : "0";
        out.push_back(p);
    }
    return out;
}

}  // namespace metersim
