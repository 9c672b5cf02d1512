/*
 * Builds the application's services from an Environment, checks every piece first, and routes the
 * program store's audit entries into the archive. The archive is opened on first use and kept once
 * open. After a failed open it is not tried again for a minute, and the same reason is returned
 * meanwhile. Imports, protocols, lot changes and files added by hand all go through OpenArchive,
 * and each entry is stamped with an Origin of user, machine, time, source and action. Their
 * results come back as ArchiveNotice or FilesOutcome text from the string table, while ArchiveBusy
 * and ArchiveBusyOver keep the event pump running and show a wait indicator while the database is
 * busy.
 */
#include "services/Services.h"

#include <chrono>
#include <stdexcept>

#include "core/CCSVFile.h"
#include "core/FileIO.h"
#include "core/Reporter.h"
#include "core/StringTable.h"
#include "link/DeviceCatalogue.h"

namespace kelvra {

namespace {

// The composition root holds no null service: a missing piece is a fault of whoever builds it,
// found here rather than as a null reference deep inside a later operation.
Environment& Complete(Environment& e)
{
    // The pieces are held as untyped pointers so one loop checks them all. The three factories
    // cannot share that list and are tested one by one, each with its own message.
    const struct { const void* piece; const char* name; } pieces[] = {
        {e.reporter, "reporter"}, {e.folders, "folders"}, {e.pump, "pump"}, {e.clock, "clock"},
        {e.dateTimes, "dateTimes"}, {e.trash, "trash"}, {e.printer, "printer"},
    };
    for (const auto& p : pieces)
        if (!p.piece) throw std::invalid_argument(std::string("Environment without ") + p.name);
    if (!e.makeUserStore) throw std::invalid_argument("Environment without makeUserStore");
    if (!e.makePorts) throw std::invalid_argument("Environment without makePorts");
    if (!e.makeDatabase) throw std::invalid_argument("Environment without makeDatabase");
    return e;
}

// A factory that returns null becomes an exception naming the factory. Without it, a later member
// initialiser such as link, which dereferences *ports, would start from a null pointer.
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
    // The audit callback sends the program store's entries through Audit, which writes them only
    // when the archive can be opened.
    stopUpdate = [this] { usrDefProg.StopUpdate(); };
    usrDefProg.SetAudit([this](AuditAction action, const std::string& object, const std::string& detail) {
        Audit(action, object, detail);
    });
}

namespace {

std::string IsoText(const DateTime& d)
{
    // Pads each part to two digits, so a month of 3 becomes "03" and a minute of 12 stays "12".
    // The year is not padded.
    auto two = [](int n) { return (n < 10 ? "0" : "") + std::to_string(n); };
    return std::to_string(d.year) + "-" + two(d.month) + "-" + two(d.day) + "T" + two(d.hour) + ":" + two(d.minute) +
           ":" + two(d.second);
}

}  // namespace

ArchiveSettings Services::ArchiveSetup()
{
    // With no data folder there is no default archive path, and LoadArchiveSettings gets an empty
    // one.
    const std::string defaultPath =
        env.dataFolder.empty() ? std::string() : JoinPath(env.dataFolder, "Archiv.sqlite");
    return LoadArchiveSettings(settings, *userStore, defaultPath);
}

archive::Archive* Services::OpenArchive(std::string& error)
{
    // Cleared first, so a cached archive, or a disabled one, comes back with no reason attached.
    error.clear();
    if (m_archive) return m_archive.get();
    const ArchiveSettings setup = ArchiveSetup();
    if (!setup.enabled) return nullptr;
    if (!setup.problem.empty()) {
        error = setup.problem;
        return nullptr;
    }
    // An archive that could not be opened a moment ago is not asked again for a minute, on every
    // path (an import, a protocol, the status bar, the window): each attempt may cost the connect
    // time-out. The reason of that failure stands meanwhile.
    if (m_lastOpenFailure && std::chrono::steady_clock::now() - *m_lastOpenFailure < std::chrono::minutes(1)) {
        error = m_lastOpenError;
        return nullptr;
    }
    db::ConnectionSettings settings = setup.connection;
    // While the connection waits, it calls back into ArchiveBusy and ArchiveBusyOver to keep the
    // window alive and to show the wait indicator.
    settings.whileBusy = [this] { return ArchiveBusy(); };
    settings.busyOver = [this] { ArchiveBusyOver(); };
    // The factory may fill error itself. A null connection skips Archive::Open, and the generic
    // text is used only when neither step gave a reason.
    std::unique_ptr<db::Connection> connection = env.makeDatabase(settings, error);
    if (connection) m_archive = archive::Archive::Open(std::move(connection), error);
    if (!m_archive) {
        if (error.empty()) error = ResText(txt::kArchiveNoConnection);
        m_lastOpenFailure = std::chrono::steady_clock::now();
        m_lastOpenError = error;
    }
    return m_archive.get();
}

bool Services::ArchiveBusy()
{
    // Called repeatedly during one wait. Only the first call shows the indicator and resets the
    // stop flag. Every call pumps events, so a stop set meanwhile is seen, and the return becomes
    // false once m_archiveWaitStopped is set.
    if (!m_archiveWaiting) {
        m_archiveWaiting = true;
        m_archiveWaitStopped = false;
        if (showArchiveWait) showArchiveWait(true);
    }
    env.pump->ProcessEvents();
    return !m_archiveWaitStopped;
}

void Services::ArchiveBusyOver()
{
    // Hides the indicator only if a wait was shown, so a stray call does nothing.
    if (!m_archiveWaiting) return;
    m_archiveWaiting = false;
    if (showArchiveWait) showArchiveWait(false);
}

namespace {

// The firmware of the meter recognised, where what is archived is that meter's (model and serial
// number, which may be none); "" for anything else.
std::string FirmwareOf(const CDevice& device, const std::string& meter, const std::string& serial)
{
    // An empty model name never matches. An empty serial on both the record and the device does
    // match.
    if (meter.empty() || meter != device.DeviceName() || serial != device.SerialNumber()) return "";
    return CDevice::FormatFirmwareVersion(device.FirmwareVersion());
}

}  // namespace

archive::Origin Services::ArchiveOrigin(const std::string& source, AuditAction action)
{
    archive::Origin o;
    o.user = login.UserName();
    o.pc = env.machineName;
    o.at = IsoText(env.clock->Now());
    o.source = source;
    o.action = action;
    return o;
}

ArchiveNotice Services::ArchiveImport(const MeasurementDataSet& data)
{
    // A meter with an empty memory brings nothing to keep.
    if (!ArchiveSetup().enabled || archive::RecordLines(data.strMVals).empty()) return {};
    std::string error;
    archive::Archive* a = OpenArchive(error);
    // A failure notice is flagged true and tells the user the data can be added later.
    if (!a) return {true, JoinLines({ResFormat(txt::kArchiveNotArchived, {error}), ResText(txt::kArchiveAddLater)})};
    archive::Origin origin = ArchiveOrigin("meter", AuditAction::Import);
    origin.firmware = FirmwareOf(device, data.strMeter, data.strSerNo);
    const archive::AddOutcome added = a->AddDataSet(data, origin);
    if (!added.ok)
        return {true, JoinLines({ResFormat(txt::kArchiveNotArchived, {added.error}), ResText(txt::kArchiveAddLater)})};
    // On success, the notice reports how many records were added and how many were already known.
    return {false, ResFormat(txt::kArchiveAdded, {std::to_string(added.added), std::to_string(added.Known())})};
}

ArchiveNotice Services::ArchiveProtocol(const CalProtocolRecord& protocol)
{
    // A protocol read from the meter carries the firmware when it is the connected meter's own
    // protocol.
    return ArchiveProtocolAs(protocol, AuditAction::ProtocolRead, txt::kArchiveProtocolNotArchived,
                             FirmwareOf(device, protocol.strMeter, protocol.strSerNo));
}

ArchiveNotice Services::ArchiveLot(const CalProtocolRecord& protocol)
{
    // A lot change is archived without firmware.
    return ArchiveProtocolAs(protocol, AuditAction::LotChanged, txt::kArchiveLotNotArchived, "");
}

ArchiveNotice Services::ArchiveProtocolAs(const CalProtocolRecord& protocol, AuditAction action, int failureText,
                                          const std::string& firmware)
{
    // Invalid protocols are not archived, and success gives an empty notice, so only failures are
    // reported.
    if (!ArchiveSetup().enabled || !protocol.fValid) return {};
    std::string error;
    archive::Archive* a = OpenArchive(error);
    if (!a) return {true, ResFormat(failureText, {error})};
    archive::Origin origin = ArchiveOrigin("meter", action);
    origin.firmware = firmware;
    const archive::AddOutcome added = a->AddProtocol(protocol, origin);
    if (!added.ok) return {true, ResFormat(failureText, {added.error})};
    return {};
}

std::string Services::FilesOutcome::Summary() const
{
    // files − failed is the number of files actually taken, for example 5 files with 2 failures
    // reports 3.
    std::vector<std::string> lines = {ResFormat(txt::kArchiveAddSummary,
                                                {std::to_string(files - failed), std::to_string(newRecords),
                                                 std::to_string(knownRecords), std::to_string(newProtocols),
                                                 std::to_string(knownProtocols)})};
    if (lotsAdded > 0) lines.push_back(ResFormat(txt::kArchiveLotsAdded, {std::to_string(lotsAdded)}));
    if (failed > 0) lines.push_back(ResFormat(txt::kArchiveAddFailures, {std::to_string(failed)}));
    lines.insert(lines.end(), problems.begin(), problems.end());
    return JoinLines(lines);
}

bool Services::ArchiveFiles(const std::vector<std::string>& paths, FilesOutcome& outcome, std::string& error)
{
    // Unlike the import path, archiving is not checked first. When it is disabled, OpenArchive
    // returns null with no reason, and the message then names the setting.
    archive::Archive* a = OpenArchive(error);
    if (!a) {
        if (error.empty()) error = ResFormat(txt::kArchiveNotArchived, {"[Archive] Enabled=False"});
        return false;
    }
    // A write-protected archive is no fault of the files.
    if (a->Connection().ReadOnly()) {
        error = ResFormat(txt::kArchiveReadOnly, {a->Connection().Location()});
        return false;
    }
    // The outcome counters are added to, not reset, so the caller starts them at zero.
    for (const std::string& path : paths) {
        ++outcome.files;
        std::string text;
        if (!FileExists(path) || !CCSVFile(reporter).ReadFile(text, path)) {
            ++outcome.failed;
            outcome.problems.push_back(path + ": " + ResText(1180));
            continue;
        }
        const archive::Origin origin = ArchiveOrigin(path, AuditAction::ArchiveAdd);
        CalProtocolRecord protocol;
        MeasurementDataSet data;
        std::string reason;
        archive::AddOutcome added;
        bool isProtocol = false;
        // rfind with position 0 tests only whether the text starts with the protocol's first
        // header line.
        if (text.rfind(calprot::kHeaderLine1, 0) == 0) {
            if (!ParseProtocolFile(text, protocol, reason)) {
                ++outcome.failed;
                outcome.problems.push_back(reason.empty() ? ResFormat(txt::kArchiveNotAFile, {path}) : path + ": " + reason);
                continue;
            }
            isProtocol = true;
            added = a->AddProtocol(protocol, origin);
        } else if (measVal.ParseFileText(text, data)) {
            // A record cut short is named by its line in the file.
            const size_t columns = catalogue::TableLayout(catalogue::ColumnSetOf(data.strMeter)).size();
            // The record index is shifted by kDataFileFirstRecordLine − 1, so index 1 is reported
            // as line kDataFileFirstRecordLine.
            if (const std::vector<size_t> torn = IncompleteRecords(data.strMVals, columns); !torn.empty()) {
                ++outcome.failed;
                outcome.problems.push_back(ResFormat(
                    txt::kArchiveIncompleteLine, {path, std::to_string(torn.front() + kDataFileFirstRecordLine - 1)}));
                continue;
            }
            added = a->AddDataSet(data, origin);
        } else {
            ++outcome.failed;
            outcome.problems.push_back(ResFormat(txt::kArchiveNotAFile, {path}));
            continue;
        }
        // A failure the archive did not refuse is the archive's own fault. The current file is
        // uncounted and the loop stops. For example, if the third file fails this way, files drops
        // back to 2 and the error is the summary of those two followed by the archive's reason.
        if (!added.ok && !added.refused) {
            // The archive failed, not the file: said as the archive's failure, after what was taken.
            --outcome.files;
            error = outcome.files > 0 ? JoinLines({outcome.Summary(), added.error}) : added.error;
            return false;
        }
        // A refusal belongs to this file alone. It is counted as failed and the loop moves on.
        if (!added.ok) {
            ++outcome.failed;
            outcome.problems.push_back(path + ": " + added.error);
            continue;
        }
        (isProtocol ? outcome.newProtocols : outcome.newRecords) += added.added;
        (isProtocol ? outcome.knownProtocols : outcome.knownRecords) += added.Known();
        outcome.lotsAdded += added.lotsAdded;
    }
    return true;
}

// The reason for a failed open is dropped, so callers learn only whether the archive is there.
archive::Archive* Services::ArchiveIfReachable()
{
    std::string error;
    return OpenArchive(error);
}

void Services::Audit(AuditAction action, const std::string& object, const std::string& detail)
{
    std::string error;
    // When the archive cannot be opened, the action goes unrecorded. The error from a->Audit is
    // not passed on.
    if (archive::Archive* a = ArchiveIfReachable()) a->Audit(action, object, detail, ArchiveOrigin(object, action), error);
}

}  // namespace kelvra
