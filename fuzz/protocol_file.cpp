// The calibration protocol file (ParseProtocolFile). Property: a protocol that reads saves a
// text that reads again, and saving that once more gives the same text.
#include "FuzzTarget.h"
#include "calprot/CalProtocolRecord.h"

using namespace kelvra;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CalProtocolRecord record;
    std::string reason;
    if (!ParseProtocolFile(fuzz::FileText(data, size), record, reason)) return 0;
    fuzz::Expect(record.fValid, "a protocol that reads is valid");
    DateTime when;
    fuzz::Expect(CalibrationDateTime(record, when), "a protocol that reads has a date");
    ProposedProtocolFileName(record.kind == ProtocolKind::PH ? "pH" : "Turb " + record.strCalMode, when.year, when.month, when.day);

    const std::string saved = FormatProtocolFile(record);
    CalProtocolRecord again;
    fuzz::Expect(ParseProtocolFile(saved, again, reason), "a saved protocol reads again");
    fuzz::Expect(FormatProtocolFile(again) == saved, "a protocol read back saves the same text");
    return 0;
}
