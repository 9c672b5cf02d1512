#pragma once
// The composition root: the program's shared objects, one each for the whole run, built in one
// place from what the system provides. The windows, kelvra-cli and the tests all build them
// here; only the Environment differs (Qt's message boxes or stderr or a recorder, the real
// ports or a scripted world).
#include <functional>
#include <memory>
#include <string>

#include "settings/CConfig.h"
#include "settings/CIni.h"
#include "settings/CLogin.h"
#include "settings/Settings.h"
#include "calprot/CCalProtocol.h"
#include "core/Environment.h"
#include "link/CCommunication.h"
#include "link/CDevice.h"
#include "link/CSerialLink.h"
#include "measure/CExportExcel.h"
#include "measure/CImportMVal.h"
#include "measure/CMeasVal.h"
#include "measure/CPrint.h"
#include "programs/CMath.h"
#include "programs/CUsrDefProg.h"

namespace kelvra {


struct Services {
    explicit Services(Environment& env);
    Services(const Services&) = delete;
    Services& operator=(const Services&) = delete;

    Environment& env;
    Reporter& reporter;
    CIni ini;
    InstallationSettings settings;
    std::unique_ptr<UserSettingsStore> userStore;
    std::unique_ptr<SerialPortProvider> ports;
    CSerialLink link;  // the exchange; one conversation at a time goes through it
    CCommunication communication;
    CDevice device;
    CMeasVal measVal;
    CImportMVal importMVal;
    CExportExcel exportExcel;
    CPrint print;
    CLogin login;
    CConfig config;
    CCalProtocol calProtocol;  // the protocol last read, for both protocol windows and printing
    CUsrDefProg usrDefProg;
    CMath math;
    // Called when the wait window closes, beside COMStop (the program transfer's StopUpdate).
    std::function<void()> stopUpdate;
};

}  // namespace kelvra
