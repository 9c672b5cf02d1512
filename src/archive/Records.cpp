/*
 * Reads meter dates and times and dates typed by a user as ISO text, and splits a record line into
 * an ArchivedRecord by its column count. Parts splits a text into short digit groups, and Iso
 * checks them as a real calendar moment; the date functions build on these two.
 */
#include "archive/Records.h"

#include "core/Convert.h"
#include "measure/CImportMVal.h"

namespace kelvra::archive {

std::optional<double> NumericValue(std::string_view field)
{
    double value = 0;
    if (!TryParsePlainNumber(field, true, value)) return std::nullopt;
    return value;
}

namespace {

// Each part must be 1 to 4 digits, with no sign or space, and the count must match exactly:
// "15.03.2024" gives {15, 3, 2024}, "15..2024" fails on the empty part, and "2024-3-5" passes as
// {2024, 3, 5}.
bool Parts(std::string_view text, char separator, size_t count, std::vector<int32_t>& parts)
{
    parts.clear();
    for (size_t start = 0;;) {
        const size_t end = text.find(separator, start);
        const std::string_view part = text.substr(start, end == std::string_view::npos ? text.size() - start : end - start);
        if (part.empty() || part.size() > 4) return false;
        int32_t n = 0;
        for (char c : part) {
            if (c < '0' || c > '9') return false;
            n = n * 10 + (c - '0');
        }
        parts.push_back(n);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return parts.size() == count;
}

std::string Two(int32_t n) { return (n < 10 ? "0" : "") + std::to_string(n); }

std::string Iso(int32_t y, int32_t mo, int32_t d, int32_t h, int32_t mi, int32_t s)
{
    DateTime check;
    // Years below 1000 (such as a two-digit "24") are refused; no part can be negative, because
    // Parts takes digits only.
    if (y < 1000 || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 59) return "";
    // A date is refused when the composed month or day differs from those given, which catches a
    // day past the month's end that passes the range check above.
    if (!ComposeDateTime(y, mo, d, h, mi, s, check) || check.month != mo || check.day != d) return "";
    return std::to_string(y) + "-" + Two(mo) + "-" + Two(d) + "T" + Two(h) + ":" + Two(mi) + ":" + Two(s);
}

}  // namespace

std::string IsoDateTime(std::string_view date, std::string_view time)
{
    std::vector<int32_t> d, t;
    // The meter writes day.month.year and hour:minute:second.
    if (!Parts(date, '.', 3, d) || !Parts(time, ':', 3, t)) return "";
    return Iso(d[2], d[1], d[0], t[0], t[1], t[2]);
}

bool ParseUserDateTime(std::string_view text, bool endOfDay, std::string& iso)
{
    std::string_view date = text, time;
    // The first 'T' or space separates the date from the time.
    const size_t gap = text.find_first_of("T ");
    if (gap != std::string_view::npos) {
        date = text.substr(0, gap);
        time = text.substr(gap + 1);
    }
    std::vector<int32_t> d, t;
    int32_t y = 0, mo = 0, day = 0;
    // ISO order is tried first, then day.month.year.
    if (Parts(date, '-', 3, d)) {
        y = d[0], mo = d[1], day = d[2];
    } else if (Parts(date, '.', 3, d)) {
        y = d[2], mo = d[1], day = d[0];
    } else {
        return false;
    }
    int32_t h = endOfDay ? 23 : 0, mi = endOfDay ? 59 : 0, s = endOfDay ? 59 : 0;
    if (!time.empty()) {
        if (Parts(time, ':', 3, t)) {
            h = t[0], mi = t[1], s = t[2];
        } else if (Parts(time, ':', 2, t)) {
            // Without seconds, `endOfDay` makes them 59: "2024-03-15 09:12" gives 09:12:59 as an
            // end bound.
            h = t[0], mi = t[1], s = endOfDay ? 59 : 0;
        } else {
            return false;
        }
    }
    iso = Iso(y, mo, day, h, mi, s);
    return !iso.empty();
}

RangeProblem ParseDateRange(std::string_view from, std::string_view to, std::string& isoFrom, std::string& isoTo)
{
    isoFrom.clear();
    isoTo.clear();
    if (!from.empty() && !ParseUserDateTime(from, false, isoFrom)) return RangeProblem::From;
    if (!to.empty() && !ParseUserDateTime(to, true, isoTo)) return RangeProblem::To;
    // Comparing the texts works because both come from Iso in the same fixed-width form with a
    // four-digit year.
    if (!isoFrom.empty() && !isoTo.empty() && isoTo < isoFrom) return RangeProblem::Reversed;
    return RangeProblem::None;
}

ArchivedRecord MapRecord(std::string_view line, size_t columns)
{
    std::vector<std::string_view> f;
    SplitRecord(line, columns, f);
    ArchivedRecord r;
    r.line = std::string(line);
    // Fields the line lacks read as "", so a short line maps without failing.
    auto at = [&f](size_t i) { return i < f.size() ? std::string(f[i]) : std::string(); };
    r.number = at(0);
    r.date = at(1);
    r.time = at(2);
    r.measuredAt = IsoDateTime(r.date, r.time);
    r.sampleId = at(3);
    auto value = [&](size_t i) {
        RecordValue v{at(i), at(i + 1), at(i + 2), std::nullopt};
        v.number = NumericValue(v.value);
        return v;
    };
    // The 14-column layout holds program, citation, mode and dilution, then two value, unit and
    // valid triples at 8 and 11. Shorter layouts have one triple at 4, and with 10 columns the
    // flags and calibration date and time at 7 to 9.
    if (columns >= 14) {
        r.program = at(4);
        r.citation = at(5);
        r.mode = at(6);
        r.dilution = at(7);
        r.value1 = value(8);
        r.value2 = value(11);
    } else {
        r.value1 = value(4);
        if (columns >= 10) {
            r.flags = at(7);
            r.calDate = at(8);
            r.calTime = at(9);
        }
    }
    return r;
}

std::vector<std::string_view> RecordLines(std::string_view measurementText)
{
    std::vector<std::string_view> lines;
    RecordReader reader(measurementText);
    std::string_view line;
    while (reader.NextLine(line)) lines.push_back(line);
    return lines;
}

}  // namespace kelvra::archive
