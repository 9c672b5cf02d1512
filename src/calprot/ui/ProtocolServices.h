#pragma once
// What the protocol windows work with: the protocol store, the meter, the printer, the user's
// date formats, the clock and the messages. The composition root hands them over; the windows see nothing
// else.
#include <functional>

#include "core/ArchiveNotice.h"
#include "core/AuditTrail.h"

namespace kelvra {

class CCalProtocol;
class CDevice;
class Clock;
class CSerialLink;
class DateTimeTexts;
class InstallationSettings;
class PagePrinter;
class Reporter;
struct CalProtocolRecord;

struct ProtocolServices {
    Reporter& reporter;
    const InstallationSettings& settings;
    CDevice& device;
    CSerialLink& link;
    CCalProtocol& calProtocol;
    PagePrinter& print;
    DateTimeTexts& dateTimes;
    Clock& clock;
    // A protocol read from the meter brought into the archive (a warning when it could not be);
    // empty: the windows have no archive.
    std::function<ArchiveNotice(const CalProtocolRecord& protocol)> archiveProtocol = {};
    // LOT data entered for the protocol held, brought into its archived protocol with their
    // entry in the audit trail (a warning when they could not be); empty: no archive.
    std::function<ArchiveNotice(const CalProtocolRecord& protocol)> archiveLot = {};
    // The audit trail's entry for a protocol saved or printed, LOT data changed.
    AuditSink audit = {};
};

}  // namespace kelvra
