#pragma once
// What the document window works with: the data-set operations, the meter, the printer, the
// clock and the messages. The composition root hands them over; the window sees nothing else of it.
#include <functional>
#include <string>
#include <vector>

#include "core/ArchiveNotice.h"
#include "core/AuditTrail.h"

namespace kelvra {

class CDevice;
class Clock;
class CExportExcel;
class CImportMVal;
class CLogin;
class CMeasVal;
class CPrint;
class CSerialLink;
class DateTimeTexts;
class EventPump;
class InstallationSettings;
class Reporter;
struct MeasurementDataSet;

struct DocumentServices {
    Reporter& reporter;
    EventPump& pump;
    const InstallationSettings& settings;
    CLogin& login;
    CDevice& device;
    CSerialLink& link;
    CMeasVal& measVal;
    CImportMVal& importMVal;
    CExportExcel& exportExcel;
    CPrint& print;
    Clock& clock;
    DateTimeTexts& dateTimes;  // the sheet's header in the user's formats, the CSV style of the user's numbers
    // The measurement archive: an import from the meter brought in, and files brought in on
    // the user's request, each giving what to tell the user. Empty: the window has no archive.
    std::function<ArchiveNotice(const MeasurementDataSet& data)> archiveImport = {};
    std::function<ArchiveNotice(const std::vector<std::string>& files)> archiveFiles = {};
    // The audit trail's entry for a save, an export, a print; empty: nothing is recorded.
    AuditSink audit = {};
};

}  // namespace kelvra
