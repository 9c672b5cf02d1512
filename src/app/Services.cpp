#include "app/Services.h"

namespace kelvra {

// The order of creation follows what each object needs: the settings before the store named
// after the application, the ports before the exchange, the exchange before the device.
Services::Services(Environment& e)
    : env(e), reporter(*e.reporter), ini(reporter), settings(ini, e.programFolder),
      userStore(e.makeUserStore(settings.AppName())), ports(e.makePorts(settings)),
      link(*ports, *e.pump, *e.clock, reporter), communication(link), device(communication, link, reporter),
      measVal(reporter), importMVal(communication, link, reporter),
      // Repaints only during an export: a click meanwhile could close the document being exported.
      exportExcel(reporter, *e.dateTimes, [pump = e.pump] { pump->ProcessRepaints(); }),
      print(*e.printer, reporter, *e.dateTimes, [pump = e.pump] { pump->ProcessRepaints(); }), config(*e.folders, reporter),
      calProtocol(device, login, config, link, communication, *e.dateTimes, reporter),
      usrDefProg(communication, link, device, config, reporter, *e.trash, *e.pump)
{
    stopUpdate = [this] { usrDefProg.StopUpdate(); };
}

}  // namespace kelvra
