#include "app/ui/Services.h"

#include <QCoreApplication>

#include "app/ui/QtReporter.h"
#include "platform/QtFolders.h"
#include "platform/QtLocale.h"
#include "platform/QtSerialPort.h"
#include "platform/QtSettingsStore.h"

namespace kelvra {

struct SystemEnvironment::Parts {
    QtReporter reporter;
    QtSpecialFolders folders;
    QtEventPump pump;
    SteadyClock clock;
    QtDateTimeTexts dateTimes;
};

SystemEnvironment::SystemEnvironment() : m_parts(std::make_unique<Parts>())
{
    m_env.reporter = &m_parts->reporter;
    m_env.programFolder = ProgramFolder();
    m_env.folders = &m_parts->folders;
    m_env.pump = &m_parts->pump;
    m_env.clock = &m_parts->clock;
    m_env.dateTimes = &m_parts->dateTimes;
    m_env.makeUserStore = [](const std::string& appName) { return std::make_unique<QtSettingsStore>(appName); };
    m_env.makePorts = [](const InstallationSettings& settings) {
        return std::make_unique<QtSerialPortProvider>(
            [&settings](int16_t n) { return settings.Get("Ports", std::to_string(n), ""); });
    };
}

SystemEnvironment::~SystemEnvironment() = default;

// The order of creation follows what each object needs: the settings before the store named
// after the application, the ports before the exchange, the exchange before the device.
Services::Services(Environment& e)
    : env(e), reporter(*e.reporter), ini(reporter), settings(ini, e.programFolder),
      userStore(e.makeUserStore(settings.AppName())), ports(e.makePorts(settings)),
      link(*ports, *e.pump, *e.clock, reporter), communication(link), device(communication, link, reporter),
      measVal(device, reporter), importMVal(communication, link, reporter),
      exportExcel(device, reporter, *e.dateTimes, [] {
          // Repaints only: a click meanwhile could close the document being exported.
          QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
      }),
      config(*e.folders, reporter)
{
}

}  // namespace kelvra
