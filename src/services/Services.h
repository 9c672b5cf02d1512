#pragma once
// The composition root: the program's shared objects, one each for the whole run, built in one
// place from what the system provides. The windows, kelvra-cli and the tests all build them
// here; only the Environment differs (Qt's message boxes or stderr or a recorder, the real
// ports or a scripted world).
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "settings/CConfig.h"
#include "settings/CIni.h"
#include "settings/CLogin.h"
#include "settings/Settings.h"
#include "archive/Archive.h"
#include "calprot/CCalProtocol.h"
#include "core/ArchiveNotice.h"
#include "core/AuditTrail.h"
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
    // While a change to the archive waits for another program's write lock (SQLite, up to the
    // connection's busy wait): called with true when the wait begins (the program shows its wait
    // window, kelvra-cli says so on stderr) and with false when it is over. Events keep running
    // meanwhile through the pump.
    std::function<void(bool waiting)> showArchiveWait;
    // The wait window's Abbrechen: the waiting change gives up and adds nothing.
    void StopArchiveWait() { m_archiveWaitStopped = true; }

    // The measurement archive as "Settings.ini" and the user's store set it up, opened at its
    // first use and kept open; while it cannot be opened, nullptr with the reason in `error`.
    // An archive that could not be opened is not asked again for a minute (each attempt may cost
    // the connect time-out): meanwhile every use gets nullptr with that reason at once. Also
    // nullptr (`error` empty) when it is switched off.
    archive::Archive* OpenArchive(std::string& error);
    // The same without the reason: for what records or shows things on the side.
    archive::Archive* ArchiveIfReachable();
    ArchiveSettings ArchiveSetup();
    // Who, where and when, for something brought into the archive from `source` ("meter" or a file).
    archive::Origin ArchiveOrigin(const std::string& source, AuditAction action);
    // An import from the meter into the archive, when the archive is switched on: "N neue
    // Datensätze archiviert, M bereits im Archiv", or a warning that says why they were not.
    ArchiveNotice ArchiveImport(const MeasurementDataSet& data);
    // A protocol read from the meter: a warning only when it could not be archived.
    ArchiveNotice ArchiveProtocol(const CalProtocolRecord& protocol);
    // LOT data entered for the protocol held: they complete its archived protocol (which is
    // archived now where it was not), with their entry in the audit trail; a warning only
    // when they could not be archived.
    ArchiveNotice ArchiveLot(const CalProtocolRecord& protocol);
    // Data files and protocol files brought into the archive, each in a transaction of its own.
    struct FilesOutcome {
        size_t files = 0, failed = 0;
        size_t newRecords = 0, knownRecords = 0, newProtocols = 0, knownProtocols = 0;
        size_t lotsAdded = 0;  // protocols held already that LOT data of a file completed
        std::vector<std::string> problems;  // a line per file not taken, and why
        std::string Summary() const;        // the counts, then the problems
    };
    // False (with `error`) when the archive cannot be opened, is switched off, may only be read
    // or fails on the way; a file that cannot be taken is one of the `problems`.
    bool ArchiveFiles(const std::vector<std::string>& paths, FilesOutcome& outcome, std::string& error);
    // One entry of the audit trail, when the archive is on and can be reached; a trail that
    // cannot be written never stops the work it describes.
    void Audit(AuditAction action, const std::string& object, const std::string& detail);

private:
    // A protocol brought into the archive as `action`; `failureText` says why it could not be.
    ArchiveNotice ArchiveProtocolAs(const CalProtocolRecord& protocol, AuditAction action, int failureText,
                                    const std::string& firmware);
    // The connection's busy wait: told every few milliseconds while it waits, and when it is over.
    bool ArchiveBusy();
    void ArchiveBusyOver();

    std::unique_ptr<archive::Archive> m_archive;
    bool m_archiveWaiting = false, m_archiveWaitStopped = false;
    std::optional<std::chrono::steady_clock::time_point> m_lastOpenFailure;
    std::string m_lastOpenError;
};

}  // namespace kelvra
