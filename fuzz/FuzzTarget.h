#pragma once
// What every fuzz target shares: the libFuzzer entry point, the properties a target checks on
// what a parser accepted, and the framing byte of the meter-answer targets.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/CodePage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace kelvra::fuzz {

// A property the code under test must keep. A violation aborts, so libFuzzer (or the replay
// program) reports the input that broke it, as it does a crash.
inline void Expect(bool holds, const char* what)
{
    if (holds) return;
    std::fprintf(stderr, "Property violated: %s\n", what);
    std::fflush(stderr);
    std::abort();
}

inline std::string_view Text(const uint8_t* data, size_t size)
{
    return {reinterpret_cast<const char*>(data), size};
}

// A meter answer from the input, as the link hands it on: Windows-1252 bytes on the line, UTF-8
// for the parsers. Byte 0 is the frame: an odd value puts the lead-in CR LF in front of the rest,
// so most mutations reach the fields instead of breaking the frame; an even value takes the rest
// as the whole answer.
inline std::string MeterAnswerText(const uint8_t* data, size_t size)
{
    if (size == 0) return {};
    const std::string rest = Cp1252ToUtf8(Text(data + 1, size - 1));
    return (data[0] & 1) ? "\r\n" + rest : rest;
}

// A file's text as the program reads it: Windows-1252 bytes on disk, UTF-8 for the parsers.
inline std::string FileText(const uint8_t* data, size_t size) { return Cp1252ToUtf8(Text(data, size)); }

// The input cut at a byte that never travels on the line (0x1E, the record separator) into at
// most `count` parts; missing parts are absent from the result.
template <size_t N>
size_t Parts(std::string_view text, std::string_view (&parts)[N])
{
    size_t n = 0;
    while (n + 1 < N) {
        const size_t cut = text.find('\x1e');
        if (cut == std::string_view::npos) break;
        parts[n++] = text.substr(0, cut);
        text.remove_prefix(cut + 1);
    }
    parts[n++] = text;
    return n;
}

}  // namespace kelvra::fuzz
