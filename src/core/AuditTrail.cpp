/*
 * Maps each audit action to the name the trail stores and back, using one fixed table of pairs
 * that both lookups walk in order. Because writing and reading use the same pairs, a name read
 * back always gives the action it was written for.
 */
#include "core/AuditTrail.h"

#include <array>
#include <utility>

namespace kelvra {

namespace {
// Holds one pair for each of the 15 enumerators. An action without a pair here gets "" as its
// name, and no stored name leads back to it.
constexpr std::array<std::pair<AuditAction, std::string_view>, 15> kNames = {{
    {AuditAction::Import, "import"},
    {AuditAction::Save, "save"},
    {AuditAction::Export, "export"},
    {AuditAction::Print, "print"},
    {AuditAction::ProgramStored, "program-stored"},
    {AuditAction::ProgramChanged, "program-changed"},
    {AuditAction::ProgramDeleted, "program-deleted"},
    {AuditAction::ProgramFileWritten, "program-file-written"},
    {AuditAction::ProgramFileDeleted, "program-file-deleted"},
    {AuditAction::ProtocolRead, "protocol-read"},
    {AuditAction::ProtocolSaved, "protocol-saved"},
    {AuditAction::ProtocolPrinted, "protocol-printed"},
    {AuditAction::LotChanged, "lot-changed"},
    {AuditAction::ArchiveAdd, "archive-add"},
    {AuditAction::ArchiveExport, "archive-export"},
}};
}  // namespace

std::string_view AuditActionName(AuditAction action)
{
    for (const auto& [a, name] : kNames)
        if (a == action) return name;
    // Reached only for an action that has no pair in kNames.
    return "";
}

// Compares the whole name exactly and is case-sensitive. On a false return `action` keeps whatever
// the caller put in it.
bool AuditActionFromName(std::string_view name, AuditAction& action)
{
    for (const auto& [a, n] : kNames)
        if (n == name) {
            action = a;
            return true;
        }
    return false;
}

}  // namespace kelvra
