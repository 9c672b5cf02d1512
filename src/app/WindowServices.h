#pragma once
// Each child window's share of the composition root: what it works with, and nothing more.
#include "calprot/ui/ProtocolServices.h"
#include "measure/ui/DocumentServices.h"
#include "programs/ui/ProgramServices.h"
#include "services/Services.h"

namespace kelvra {

inline DocumentServices ForDocument(Services& s)
{
    return {s.reporter, *s.env.pump, s.settings, s.login, s.device, s.link,
            s.measVal, s.importMVal, s.exportExcel, s.print, *s.env.clock};
}

inline ProgramServices ForPrograms(Services& s)
{
    return {s.reporter, s.settings, s.login, s.device, s.link, s.usrDefProg, s.math};
}

inline ProtocolServices ForProtocols(Services& s)
{
    return {s.reporter, s.settings, s.device, s.link, s.calProtocol, s.print, *s.env.dateTimes, *s.env.clock};
}

}  // namespace kelvra
