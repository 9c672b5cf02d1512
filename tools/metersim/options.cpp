/*
 * Parses the simulator's command line into Options. parseOptions walks argv once, takes each
 * option's value either inline after "=" or from the next argument, checks counts and rates with
 * parseLong, and hands each --fault setting to parseFault. parseFault builds a Fault and files it
 * in Options::faults under its command key. unescape resolves the backslash escapes allowed in
 * fault texts. The first bad argument stops parsing with a message in error; values stored before
 * it stay in Options.
 */
#include "options.hpp"

#include "line.hpp"
#include "profile.hpp"
#include "text.hpp"

#include <algorithm>
#include <charconv>

namespace metersim {

const char* usageText()
{
    // The ranges quoted in this text are the limits parseOptions and parseFault check, so changing
    // a limit means changing both places.
    return "Usage: kelvra-metersim [OPTIONS]\n"
           "A virtual water-analysis meter on a pseudo-terminal. Prints the meter's device path,\n"
           "then the paths of any silent ports, one per line, and runs until SIGTERM or SIGINT.\n"
           "\n"
           "Meter:\n"
           "  --profile NAME       photometer-ph, nebo210, nebo650 or old-firmware (default: the\n"
           "                       profile that fits --name, else photometer-ph)\n"
           "  --name TEXT          device name answered to U.595 (any text)\n"
           "  --firmware TEXT      firmware version answered to U.597, e.g. 1.80\n"
           "  --old-firmware       refuse U.597 and U.592 like firmware that predates them\n"
           "  --serial TEXT        serial number answered to U.596\n"
           "  --fwid TEXT          firmware identification answered to U.592 (empty: refused)\n"
           "  --records N          replace the stored records by N synthetic ones (deterministic,\n"
           "                       at most 1000000)\n"
           "  --ph-points N        the pH protocol (U.586) has N buffer points (0 to 3; 0 gives\n"
           "                       the 16-field answer without a buffer set)\n"
           "  --turb-standards N   the turbidity protocol has N standards (0 to 5) in the\n"
           "                       extended layout, on U.587 and on U.585 of every turbidimeter\n"
           "  --no-calibration     no calibration stored: the protocol commands are accepted\n"
           "                       with no content (refusals: --fault U.586=refuse)\n"
           "  --programs N         replace the stored user programs by N synthetic ones numbered\n"
           "                       from 900 (0 to 100; up to 949 on meters with reduced user methods)\n"
           "Line:\n"
           "  --baud RATE          rate the meter listens at (default 4800); silent at any other\n"
           "  --pace               send answers at line speed (RATE/10 bytes per second)\n"
           "  --silent-ports N     open N more pseudo-terminals that never answer (0 to 64)\n"
           "  --path-file FILE     also write the device paths to FILE (atomically); removed at exit\n"
           "  --log FILE           append every command received to FILE, one per line (UTF-8)\n"
           "  --verbose            show commands and answers on stderr\n"
           "Faults (repeatable):\n"
           "  --fault CMD=KIND     misbehave on CMD: \"*\" for every command, a command such as\n"
           "                       U.513, or a whole command line such as U.513#1,901. KIND is\n"
           "     silent[:N]        no answer (the first N times; always without N)\n"
           "     refuse[:N]        answer \\r\\n?\\r\\n> and do nothing (first N times; always without N)\n"
           "     delay:MS          answer MS milliseconds late; later commands wait their turn\n"
           "     trailing:TEXT     send TEXT after the terminator\n"
           "     partial[:N]       stop before the terminator (or after N bytes); no more follows\n"
           "     hangup[:N]        send half the answer (or N bytes), then hang up the meter's port\n"
           "     reply:TEXT        answer exactly TEXT instead (the command still takes effect)\n"
           "     after:N           answer the first N times as usual; the other kinds start after them\n"
           "                       TEXT may use \\r \\n \\t \\\\ and \\xHH.\n"
           "  --help               print this text\n";
}

namespace {

bool parseLong(const std::string& text, long min, long max, long& out)
{
    const char* first = text.data();
    const char* last = first + text.size();
    long v = 0;
    auto [ptr, ec] = std::from_chars(first, last, v);
    // from_chars accepts a leading '-' but no '+' or whitespace. Requiring ptr == last rejects
    // trailing text such as "12x", and a value outside long gives an error code. On any failure
    // out is left untouched, so a field keeps its default.
    if (text.empty() || ec != std::errc() || ptr != last || v < min || v > max) return false;
    out = v;
    return true;
}

bool parseFault(const std::string& setting, Options& out, std::string& error)
{
    const auto eq = setting.find('=');
    // The split is at the first '=', so the command key never contains one, while a reply or
    // trailing text may. An empty key ("=silent") is refused.
    if (eq == std::string::npos || eq == 0) {
        error = "--fault expects CMD=KIND, got '" + setting + "'";
        return false;
    }
    const std::string cmd = setting.substr(0, eq);
    const std::string kind = setting.substr(eq + 1);
    // The kind is split at its first ':', so texts such as "reply:a:b" keep every colon after it.
    const auto colon = kind.find(':');
    const bool hasArg = colon != std::string::npos;
    const std::string head = kind.substr(0, colon);
    const std::string arg = hasArg ? kind.substr(colon + 1) : std::string();
    constexpr long big = 1'000'000'000;

    Fault f;
    bool ok = true;
    if (head == "silent") {
        f.kind = Fault::Kind::Silent;
        // Without ":N", times stays 0, which means the fault applies every time.
        ok = !hasArg || parseLong(arg, 1, big, f.times);
    } else if (head == "refuse") {
        f.kind = Fault::Kind::Refuse;
        ok = !hasArg || parseLong(arg, 1, big, f.times);
    } else if (head == "partial") {
        f.kind = Fault::Kind::Partial;
        // partial and hangup accept 0 bytes; without an argument, bytes keeps -1, the kind's
        // default cut.
        ok = !hasArg || parseLong(arg, 0, big, f.bytes);
    } else if (head == "hangup") {
        f.kind = Fault::Kind::Hangup;
        ok = !hasArg || parseLong(arg, 0, big, f.bytes);
    } else if (head == "delay") {
        f.kind = Fault::Kind::Delay;
        // delay must carry an argument, at most 3,600,000 ms, which is one hour.
        ok = hasArg && parseLong(arg, 0, 3'600'000, f.delayMs);
    } else if (head == "after") {
        f.kind = Fault::Kind::After;
        // after must carry a count of at least 1.
        ok = hasArg && parseLong(arg, 1, big, f.times);
    } else if (head == "trailing" || head == "reply") {
        f.kind = head == "trailing" ? Fault::Kind::Trailing : Fault::Kind::Reply;
        // "reply:" with nothing after the colon is accepted and gives an empty text; "reply"
        // without a colon is refused.
        ok = hasArg;
        // Conversion runs before unescape, so bytes written as \xHH come out as given rather than
        // being converted again.
        f.text = unescape(utf8ToCp1252(arg));
    } else {
        ok = false;
    }
    if (!ok) {
        error = "unknown or malformed fault '" + kind + "' for " + cmd;
        return false;
    }
    // The last setting of a kind wins, so a script can override an earlier one.
    auto& list = out.faults[cmd];
    // Only a fault of the same kind under the same key is replaced. For example, "U.513=silent:2"
    // followed by "U.513=silent" leaves one silent fault with times 0, while different kinds under
    // one key accumulate.
    std::erase_if(list, [&](const Fault& g) { return g.kind == f.kind; });
    list.push_back(f);
    return true;
}

}  // namespace

std::string unescape(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A backslash as the last character has nothing to escape and is copied literally.
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char c = text[++i];
        switch (c) {
        case 'r': out += '\r'; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case '\\': out += '\\'; break;
        case 'x': {
            unsigned value = 0;
            const char* first = text.data() + i + 1;
            const char* last = text.data() + std::min(text.size(), i + 3);
            auto [ptr, ec] = std::from_chars(first, last, value, 16);
            // Exactly two hex digits are required, in either case. "\x4" at the end of the text,
            // or "\xg1", fails this test.
            if (ec == std::errc() && ptr == last && last - first == 2) {
                out += static_cast<char>(value);
                i += 2;
            } else {
                // Only the "\x" is emitted here; the characters that followed it are then copied
                // by the loop as ordinary text.
                out += "\\x";
            }
            break;
        }
        default:
            // An unknown escape keeps both characters, so "\q" stays "\q".
            out += '\\';
            out += c;
        }
    }
    return out;
}

bool parseOptions(int argc, char** argv, Options& out, std::string& error)
{
    for (int i = 1; i < argc; ++i) {
        std::string opt = argv[i];
        std::optional<std::string> inlineValue;
        // Only arguments starting with "--" are split, at their first '='. For example,
        // "--name=a=b" gives "a=b", while "-h=x" stays whole and is reported as unknown.
        if (const auto eq = opt.find('='); opt.rfind("--", 0) == 0 && eq != std::string::npos) {
            inlineValue = opt.substr(eq + 1);
            opt = opt.substr(0, eq);
        }
        // Without an inline value, the next argument is taken whatever it looks like, so "--name
        // --pace" sets the name to "--pace".
        auto value = [&](std::string& v) {
            if (inlineValue) {
                v = *inlineValue;
                return true;
            }
            if (i + 1 >= argc) {
                error = opt + " needs a value";
                return false;
            }
            v = argv[++i];
            return true;
        };
        // Flags refuse an inline value, so "--pace=1" is an error rather than being ignored.
        auto flag = [&](bool& target) {
            if (inlineValue) {
                error = opt + " takes no value";
                return false;
            }
            target = true;
            return true;
        };
        // An empty value still makes the optional present; for example, "--fwid=" stores an empty
        // identification.
        auto text = [&](std::optional<std::string>& target) {
            std::string v;
            if (!value(v)) return false;
            target = v;
            return true;
        };

        std::string v;
        bool ok = true;
        if (opt == "--help" || opt == "-h") {
            ok = flag(out.help);
        } else if (opt == "--pace") {
            ok = flag(out.pace);
        } else if (opt == "--verbose") {
            ok = flag(out.verbose);
        } else if (opt == "--old-firmware") {
            ok = flag(out.oldFirmware);
        } else if (opt == "--no-calibration") {
            ok = flag(out.noCalibration);
        } else if (opt == "--ph-points" || opt == "--turb-standards") {
            const long most = opt == "--ph-points" ? 3 : 5;
            long n = 0;
            ok = value(v);
            if (ok && !parseLong(v, 0, most, n)) {
                error = opt + " expects a count from 0 to " + std::to_string(most) + ", got '" + v + "'";
                ok = false;
            }
            // The conditional expression picks which optional receives the count, since both
            // options share this branch.
            if (ok) (opt == "--ph-points" ? out.phPoints : out.turbStandards) = n;
        } else if (opt == "--profile") {
            ok = text(out.profile);
            // The name must be one of profileNames, the same list makeProfile handles.
            if (ok && std::find(profileNames().begin(), profileNames().end(), *out.profile) == profileNames().end()) {
                error = "unknown profile '" + *out.profile + "'";
                ok = false;
            }
        } else if (opt == "--name") {
            ok = text(out.name);
        } else if (opt == "--firmware") {
            ok = text(out.firmware);
        } else if (opt == "--serial") {
            ok = text(out.serial);
        } else if (opt == "--fwid") {
            ok = text(out.fwid);
        } else if (opt == "--baud") {
            speed_t unused;
            ok = value(v);
            // A rate passes only if it is in range and speedConstant also accepts it; the constant
            // it yields is not kept here.
            if (ok && (!parseLong(v, 1, 10'000'000, out.baud) || !speedConstant(out.baud, unused))) {
                error = "unsupported baud rate '" + v + "'";
                ok = false;
            }
        } else if (opt == "--records") {
            long n = 0;
            ok = value(v);
            if (ok && !parseLong(v, 0, 1'000'000, n)) {
                error = "--records expects a count from 0 to 1000000, got '" + v + "'";
                ok = false;
            }
            if (ok) out.records = n;
        } else if (opt == "--programs") {
            long n = 0;
            ok = value(v);
            if (ok && !parseLong(v, 0, 100, n)) {
                error = "--programs expects a count from 0 to 100, got '" + v + "'";
                ok = false;
            }
            if (ok) out.programs = n;
        } else if (opt == "--silent-ports") {
            ok = value(v);
            // parseLong writes silentPorts only on success, so a bad value leaves the default of
            // 0.
            if (ok && !parseLong(v, 0, 64, out.silentPorts)) {
                error = "--silent-ports expects a count from 0 to 64, got '" + v + "'";
                ok = false;
            }
        } else if (opt == "--path-file") {
            // These two take any text, including an empty one given as "--log=".
            ok = value(out.pathFile);
        } else if (opt == "--log") {
            ok = value(out.logFile);
        } else if (opt == "--fault") {
            // parseFault runs only when a value was found, and it sets error itself.
            ok = value(v) && parseFault(v, out, error);
        } else {
            error = "unknown option '" + opt + "'";
            ok = false;
        }
        // Parsing stops at the first failure; later arguments are not examined.
        if (!ok) return false;
    }
    return true;
}

}  // namespace metersim
