/*
 * Simulates the meter's command set on top of a Profile. answer() matches each command string and
 * answers identity, records and calibration-protocol queries straight from the profile. For
 * photometer-family profiles only, it also serves a user-program store in programs_, a map keyed
 * by the numeric program number and seeded by the constructor from profile.programs. Each accepted
 * answer is framed by withPayload or withLines and ends in answerOk; each refusal is answerError
 * alone. The records answer is built on first request and reused after that.
 */
#include "meter.hpp"

#include <utility>

namespace metersim {

namespace {

// Frames a single payload: for example, "2.10" becomes "\r\n2.10\r\n!\r\n>".
std::string withPayload(const std::string& payload)
{
    return "\r\n" + payload + answerOk;
}

// A list of lines; an empty list is the bare terminator, so a client that reads one entry
// per line finds none.
std::string withLines(const std::vector<std::string>& lines)
{
    if (lines.empty()) return answerOk;
    // The estimate allows CR LF for every line, but only n-1 separators are written, so it
    // overshoots by two bytes and the string never reallocates.
    std::size_t size = 2 + answerOk.size();
    for (const auto& l : lines) size += l.size() + 2;
    std::string out;
    out.reserve(size);
    out += "\r\n";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The last line gets no separator of its own because answerOk already begins with CR LF.
        if (i > 0) out += "\r\n";
        out += lines[i];
    }
    out += answerOk;
    return out;
}

bool startsWith(const std::string& text, const std::string& prefix)
{
    // A text shorter than the prefix compares unequal, so the result is false rather than a read
    // past the end.
    return text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

Meter::Meter(Profile profile) : profile_(std::move(profile))
{
    for (const auto& p : profile_.programs) {
        int no;
        // Entries whose number parseNumber rejects are dropped: not three digits, or outside 900
        // to the family's highest. A later entry with the same number replaces an earlier one.
        if (parseNumber(p[0], no)) programs_[no] = p;
    }
}

std::string Meter::answer(const std::string& command)
{
    const auto& p = profile_;
    // Only this family serves the program commands; the other families refuse them further down.
    const bool hasPrograms = p.caps.family == Family::Photometer;
    const bool nebo650 = p.caps.family == Family::Nebo650;

    // These two are accepted with nothing to report.
    if (command == "U.400" || command == "U.999") return answerOk;
    if (command == "U.597") return p.knowsVersionQuery ? withPayload(p.firmware) : answerError;
    if (command == "U.595") return withPayload(p.name);
    if (command == "U.596") return withPayload(p.serial);
    if (command == "U.592") {
        // An empty firmware identification is refused even on firmware that knows the query.
        return p.knowsVersionQuery && !p.firmwareId.empty() ? withPayload(p.firmwareId) : answerError;
    }
    // Records are served for every family, whether or not the meter is calibrated.
    if (command == "U.581") return records();
    // A meter that was never calibrated accepts the protocol commands and has nothing to say.
    const auto protocol = [&](const std::string& payload) { return p.calibrated ? withPayload(payload) : answerOk; };
    if (command == "U.586") return p.caps.ph ? protocol(p.phProtocol) : answerError;
    if (command == "U.585") {
        if (!p.caps.turbidity) return answerError;
        // On the 650 family this older command answers in the extended layout that U.587 also
        // uses.
        return protocol(nebo650 ? p.extendedProtocol : p.turbidityProtocol);
    }
    if (command == "U.587") return nebo650 ? protocol(p.extendedProtocol) : answerError;

    // Everything past this point is a program command, so other families refuse it, including
    // commands they would otherwise recognise.
    if (!hasPrograms) return answerError;
    if (command == "U.512") return listPrograms();
    if (command == "U.520") {
        programs_.clear();
        return answerOk;
    }
    // The substr offsets are the prefix lengths, so the program number or the value list is passed
    // on without its prefix.
    if (startsWith(command, "U.513#1,")) return readProgram(command.substr(8));
    if (startsWith(command, "U.521#1,")) return deleteProgram(command.substr(8));
    if (startsWith(command, "U.500#14,")) return storeProgram(command.substr(9), false);
    if (startsWith(command, "U.502#14,")) return storeProgram(command.substr(9), true);
    return answerError;
}

std::string Meter::records() const
{
    if (recordsAnswer_.empty()) recordsAnswer_ = withLines(profile_.records);
    return recordsAnswer_;
}

std::string Meter::listPrograms() const
{
    std::vector<std::string> numbers;
    // The map is ordered by number, so the list comes out ascending; each entry is the stored text
    // of field 0.
    for (const auto& [no, program] : programs_) numbers.push_back(program[0]);
    return withLines(numbers);
}

std::string Meter::readProgram(const std::string& number) const
{
    int no;
    if (!parseNumber(number, no)) return answerError;
    const auto it = programs_.find(no);
    if (it == programs_.end()) return answerError;
    const Program& f = it->second;
    // The seventh field is the program's lock state; programs stored over the line are never
    // locked, so it is always "0".
    std::string record = f[0];
    for (std::size_t i = 1; i < f.size(); ++i) {
        record += ';';
        if (i == 6) record += "0;";
        record += f[i];
    }
    return withPayload(record);
}

std::string Meter::storeProgram(const std::string& values, bool overwrite)
{
    Program fields;
    std::size_t n = 0;
    std::size_t start = 0;
    for (;;) {
        const auto comma = values.find(',', start);
        // This check runs before storing, so a 15th value, or a trailing comma that adds an empty
        // one, is refused without writing past the array.
        if (n == fields.size()) return answerError;  // more than 14 values
        fields[n++] = values.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    // Fewer than 14 values are refused as well.
    if (n != fields.size()) return answerError;
    // A ";" or a line break would corrupt the record this program is read back as.
    for (const auto& f : fields) {
        if (f.find_first_of(";\r\n") != std::string::npos) return answerError;
    }
    int no;
    if (!parseNumber(fields[0], no)) return answerError;
    const bool exists = programs_.count(no) != 0;
    // Store (U.500) needs a free number and overwrite (U.502) needs an existing one; any other
    // combination is refused with the map unchanged.
    if (exists != overwrite) return answerError;
    programs_[no] = fields;
    return answerOk;
}

std::string Meter::deleteProgram(const std::string& number)
{
    int no;
    if (!parseNumber(number, no) || programs_.erase(no) == 0) return answerError;
    return answerOk;
}

bool Meter::parseNumber(const std::string& text, int& number) const
{
    // Requiring exactly three digits rejects forms such as "0901", "+90" or " 901" before stoi
    // sees them.
    if (text.size() != 3) return false;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
    }
    number = std::stoi(text);
    // Meters with reducedPrograms accept only 900 to 949; the others accept 900 to 999.
    const int highest = profile_.caps.reducedPrograms ? 949 : 999;
    return number >= 900 && number <= highest;
}

}  // namespace metersim
