#pragma once
// What the archive's windows work with: the archive (opened on demand), the user's settings for
// the chart limits, the printer, the worksheet export, the user's formats, the clock and the
// messages. The composition root hands them over; the windows see nothing else.
#include <functional>
#include <string>

#include "core/AuditTrail.h"

namespace kelvra {

class CExportExcel;
class CLogin;
class CPrint;
class Clock;
class DateTimeTexts;
class InstallationSettings;
class Reporter;
class UserSettingsStore;

namespace archive {
class Archive;
}

struct ArchiveServices {
    Reporter& reporter;
    const InstallationSettings& settings;
    UserSettingsStore& userStore;
    CLogin& login;
    CExportExcel& exportExcel;
    CPrint& print;
    DateTimeTexts& dateTimes;
    Clock& clock;
    // The archive of the settings; nullptr with the reason ("" when it is switched off).
    std::function<archive::Archive*(std::string& error)> open;
    // The audit trail's entry for records exported or printed from the archive.
    AuditSink audit = {};
};

}  // namespace kelvra
