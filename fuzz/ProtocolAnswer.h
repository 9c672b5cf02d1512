#pragma once
// The two protocol answers share their check: an answer the parser accepts is a protocol the
// user can save and open again, with the date and the points the meter sent.
#include "FuzzTarget.h"
#include "calprot/CalProtocolRecord.h"

namespace kelvra::fuzz {

inline void CheckProtocolAnswer(bool (*parse)(const std::string&, CalProtocolRecord&), const uint8_t* data,
                                size_t size)
{
    CalProtocolRecord record;
    if (!parse(MeterAnswerText(data, size), record)) return;
    DateTime when;
    Expect(CalibrationDateTime(record, when), "an accepted answer has a date");
    // As a reading from the meter completes it.
    record.strMeter = "Nebo 650 T";
    record.strSerNo = "123456";
    record.strUser = "Fuzz";
    record.fValid = true;
    CalProtocolRecord saved;
    std::string reason;
    Expect(ParseProtocolFile(FormatProtocolFile(record), saved, reason), "an accepted answer saves a protocol that opens");
    DateTime savedWhen;
    Expect(CalibrationDateTime(saved, savedWhen) && savedWhen == when, "the saved protocol keeps the date");
    Expect(saved.kind == record.kind && saved.nNumCalPoints == record.nNumCalPoints,
           "the saved protocol keeps its kind and points");
}

}  // namespace kelvra::fuzz
