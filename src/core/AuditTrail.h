#pragma once
// What the audit trail records: who did what to which object. Windows and the command line say
// it through an AuditSink the composition root hands them; the archive keeps it append-only.
#include <functional>
#include <string>
#include <string_view>

namespace kelvra {

enum class AuditAction {
    Import,            // records fetched from the meter
    Save,              // a data file written
    Export,            // a worksheet written
    Print,             // a data set printed
    ProgramStored,     // a user program stored in the meter as a new one
    ProgramChanged,    // a user program in the meter overwritten
    ProgramDeleted,    // a user program deleted in the meter
    ProgramFileWritten,
    ProgramFileDeleted,
    ProtocolRead,
    ProtocolSaved,
    ProtocolPrinted,
    LotChanged,
    ArchiveAdd,        // files brought into the archive
    ArchiveExport,     // records exported from the archive
};

// The action's name as the trail stores it ("import", "program-stored", ...).
std::string_view AuditActionName(AuditAction action);
// The action of a stored name; false for a name the program does not know.
bool AuditActionFromName(std::string_view name, AuditAction& action);

// Records one entry: the object (file name, program number, meter serial) and a short detail.
// Recording never stops the work it describes; a trail that cannot be written is the archive's
// own warning.
using AuditSink = std::function<void(AuditAction action, const std::string& object, const std::string& detail)>;

}  // namespace kelvra
