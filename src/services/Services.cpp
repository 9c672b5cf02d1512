#include "services/Services.h"

#include <stdexcept>

namespace kelvra {

namespace {

// The composition root holds no null service: a missing piece is a fault of whoever builds it,
// found here rather than as a null reference deep inside a later operation.
Environment& Complete(Environment& e)
{
    const struct { const void* piece; const char* name; } pieces[] = {
        {e.reporter, "reporter"}, {e.folders, "folders"}, {e.pump, "pump"}, {e.clock, "clock"},
        {e.dateTimes, "dateTimes"}, {e.trash, "trash"}, {e.printer, "printer"},
    };
    for (const auto& p : pieces)
        if (!p.piece) throw std::invalid_argument(std::string("Environment without ") + p.name);
    if (!e.makeUserStore) throw std::invalid_argument("Environment without makeUserStore");
    if (!e.makePorts) throw std::invalid_argument("Environment without makePorts");
    return e;
}

template <typename T>
std::unique_ptr<T> Made(std::unique_ptr<T> made, const char* what)
{
    if (!made) throw std::invalid_argument(std::string(what) + " made nothing");
    return made;
}

}  // namespace

// The order of creation follows what each object needs: the settings before the store named
// after the application, the ports before the exchange, the exchange before the device.
Services::Services(Environment& e)
    : env(Complete(e)), reporter(*e.reporter), ini(reporter), settings(ini, e.programFolder),
      userStore(Made(e.makeUserStore(settings.AppName()), "makeUserStore")),
      ports(Made(e.makePorts([this](int16_t n) { return settings.Get("Ports", std::to_string(n), ""); }), "makePorts")), link(*ports, *e.pump, *e.clock, reporter),
      communication(link), device(communication, link, reporter), measVal(reporter, &device),
      importMVal(communication, link, reporter),
      // Repaints only during an export: a click meanwhile could close the document being exported.
      exportExcel(reporter, *e.dateTimes, *e.clock, [pump = e.pump] { pump->ProcessRepaints(); }, &device),
      print(*e.printer, reporter, *e.dateTimes, [pump = e.pump] { pump->ProcessRepaints(); }, &device),
      config(*e.folders, reporter),
      calProtocol(device, login, config, link, communication, *e.dateTimes, reporter),
      usrDefProg(communication, link, device, config, reporter, *e.trash, *e.pump)
{
    stopUpdate = [this] { usrDefProg.StopUpdate(); };
}

}  // namespace kelvra
