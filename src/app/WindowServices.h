/*
 * Builds, from one Services object, the bundle each kind of child window gets: documents, the
 * program console, the calibration protocols and the archive. Each bundle holds references into
 * the Services and lambdas that capture it by reference, so the Services must outlive every window
 * given a bundle. Every bundle's audit sink forwards to Services::Audit through AuditOf.
 */
#pragma once
// Each child window's share of the composition root: what it works with, and nothing more.
#include "archive/ui/ArchiveServices.h"
#include "calprot/ui/ProtocolServices.h"
#include "measure/ui/DocumentServices.h"
#include "programs/ui/ProgramServices.h"
#include "services/Services.h"

namespace kelvra {

inline AuditSink AuditOf(Services& s)
{
    return [&s](AuditAction action, const std::string& object, const std::string& detail) {
        s.Audit(action, object, detail);
    };
}

inline DocumentServices ForDocument(Services& s)
{
    DocumentServices d{s.reporter, *s.env.pump, s.settings, s.login, s.device, s.link,
                       s.measVal, s.importMVal, s.exportExcel, s.print, *s.env.clock, *s.env.dateTimes};
    d.archiveImport = [&s](const MeasurementDataSet& data) { return s.ArchiveImport(data); };
    // A call that fails outright becomes an error notice with its message; otherwise the notice
    // carries the outcome's summary and is an error only when at least one file failed.
    d.archiveFiles = [&s](const std::vector<std::string>& files) -> ArchiveNotice {
        Services::FilesOutcome outcome;
        std::string error;
        if (!s.ArchiveFiles(files, outcome, error)) return {true, error};
        return {outcome.failed > 0, outcome.Summary()};
    };
    d.audit = AuditOf(s);
    return d;
}

inline ProgramServices ForPrograms(Services& s)
{
    ProgramServices p{s.reporter, s.settings, s.login, s.device, s.link, s.usrDefProg, s.math};
    p.audit = AuditOf(s);
    return p;
}

inline ProtocolServices ForProtocols(Services& s)
{
    ProtocolServices p{s.reporter, s.settings, s.device, s.link, s.calProtocol, s.print, *s.env.dateTimes, *s.env.clock};
    p.archiveProtocol = [&s](const CalProtocolRecord& protocol) { return s.ArchiveProtocol(protocol); };
    p.archiveLot = [&s](const CalProtocolRecord& protocol) { return s.ArchiveLot(protocol); };
    p.audit = AuditOf(s);
    return p;
}

inline ArchiveServices ForArchive(Services& s)
{
    ArchiveServices a{s.reporter,        s.settings, *s.userStore,      s.login,
                      s.exportExcel,     s.print,    *s.env.dateTimes, *s.env.clock,
                      [&s](std::string& error) { return s.OpenArchive(error); }};
    a.audit = AuditOf(s);
    return a;
}

}  // namespace kelvra
