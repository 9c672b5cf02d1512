#pragma once
// The measurement archive: every import kept once, the calibration protocols, the audit trail,
// and the questions a lab asks of them. It talks to its database through db::Connection only.
//
// A meter is its model (device name) with its serial number; a data set without a serial
// number is kept under its model. A record's identity is its meter with the record's line as
// the meter sent it (number, date, time and content): the same meter memory downloaded again
// adds nothing, a memory cleared and numbered anew adds its new records. Each addition is one transaction, so a
// program stopped in the middle leaves all or none of it.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archive/Records.h"
#include "calprot/CalProtocolRecord.h"
#include "core/AuditTrail.h"
#include "core/Database.h"
#include "measure/MeasurementDataSet.h"

namespace kelvra::archive {

// Who adds something, where and when, and from what.
struct Origin {
    std::string user;
    std::string pc;
    std::string at;        // the PC's date and time, ISO
    std::string source;    // "meter" or the file's path
    std::string firmware;  // the meter's firmware where it is known
    AuditAction action = AuditAction::Import;
};

struct AddOutcome {
    bool ok = false;
    size_t records = 0;  // records (or protocols) offered
    size_t added = 0;    // of them new to the archive
    size_t lotsAdded = 0;  // protocols held already whose LOT data this brought
    std::string error;
    bool refused = false;  // what was offered cannot be kept (a torn record, no valid protocol), not the archive's fault
    size_t Known() const { return records - added; }
};

struct Counts {
    int64_t meters = 0, imports = 0, records = 0, protocols = 0, auditEntries = 0;
};

struct RecordFilter {
    std::string meter;     // serial number
    std::string program;
    std::string citation;
    std::string sampleId;
    std::string from, to;  // ISO, inclusive
    bool onlyValid = false;    // every value marked OK
    bool onlyInvalid = false;  // some value not marked OK
    std::string text;      // found in the sample ID, program, citation, a value, unit or the meter
    std::string model;     // with it, `meter` is one meter's serial number, "" for its data without one
};

struct StoredRecord {
    std::string serial, meterName;
    int64_t importId = 0;
    ArchivedRecord record;
    // Its place in the order records are given in (with the time and the serial number).
    int64_t id = 0;
    bool undated = false;  // no moment could be read from its date and time
};

// Where a record came from: the import that brought it.
struct ImportDetails {
    std::string serial, meterName, firmware;  // the firmware the import came with
    std::string source;          // "meter" or the file's path
    std::string user, pc, addedAt;
    std::string dataUser, dataAt;  // the data set's own user and time
    int64_t records = 0, newRecords = 0;
};

struct StoredMeter {
    std::string serial, name, firmware;
};

struct StoredProtocol {
    std::string serial, meterName, kind, calibratedAt, mode, lotTotal, readBy, readAt, source;
    int64_t points = 0;
    std::string intervalDays, slope, asymmetry, quality, lotExpiry, lotManufacturer;
    std::string content;  // the protocol file's text
    std::vector<std::string> earlierLots;  // the set's LOT before each later change, oldest first
};

// A meter whose last archived pH calibration is older than its interval allows.
struct DueCalibration {
    std::string serial, meterName;
    std::string calibratedAt;  // ISO
    int64_t intervalDays = 0;
    int64_t overdueDays = 0;   // days since the calibration fell due (0: due today)
};

// The days from the calibration's day plus its interval to `todayIso`; nullopt when the
// calibration is not due yet or a date or the interval cannot be read.
std::optional<int64_t> OverdueDays(const std::string& calibratedAtIso, const std::string& intervalDays,
                                   const std::string& todayIso);

struct AuditFilter {
    std::string user;
    std::string action;
    std::string from, to;  // ISO, inclusive
};

struct AuditEntry {
    std::string at, user, pc, action, object, detail;
};

// The longest record line the archive keeps, in bytes; no meter sends one near it.
inline constexpr size_t kLongestRecordLine = 3000;

class Archive {
public:
    // Brings the schema up to date (an archive that is up to date is only read: opening costs
    // no more than its schema's pages); nullptr with `error` when it cannot be used. A damaged
    // page shows itself when it is used, as the engine's "beschädigt" message with the place.
    static std::unique_ptr<Archive> Open(std::unique_ptr<db::Connection> connection, std::string& error);

    db::Connection& Connection() { return *m_connection; }
    int SchemaVersion() const { return m_version; }

    // The records of a data set (an import from the meter or a data file). A data set with a
    // record cut short, a NUL byte or a line longer than kLongestRecordLine is refused whole
    // (`refused`, naming the record) before anything is added, alike on every engine.
    AddOutcome AddDataSet(const MeasurementDataSet& data, const Origin& origin);
    // A valid protocol (read from the meter or a protocol file). A protocol is its meter, kind
    // and calibration time: the same calibration again adds nothing, whoever read it; LOT data
    // it brings that the archived one lacks replace those (the earlier ones kept, an entry
    // "lot-changed" in the audit trail).
    AddOutcome AddProtocol(const CalProtocolRecord& protocol, const Origin& origin);
    // One entry of the audit trail.
    bool Audit(AuditAction action, const std::string& object, const std::string& detail, const Origin& origin,
               std::string& error);

    bool Count(Counts& counts, std::string& error);
    // The records the filter finds, by their time (undated ones first on SQLite, last on
    // PostgreSQL, as each engine sorts a missing time), then serial number and arrival.
    bool Query(const RecordFilter& filter, std::vector<StoredRecord>& records, std::string& error);
    // The same records handed to `take` one by one as they are read, a page at a time sought by
    // the last record's place, so memory stays the same whatever their number. `take` returns
    // false to stop. False with `error` when the archive fails ("" when `take` stopped).
    bool ForEachRecord(const RecordFilter& filter, const std::function<bool(const StoredRecord&)>& take,
                       std::string& error, int64_t pageSize = 2000);
    // The records the filter finds, counted, and `limit` of them from `offset` on in the order
    // Query gives them: what a window shows a page at a time.
    bool CountRecords(const RecordFilter& filter, int64_t& count, std::string& error);
    // The meter models (device names) of the records the filter finds.
    bool RecordModels(const RecordFilter& filter, std::vector<std::string>& models, std::string& error);
    bool QueryPage(const RecordFilter& filter, int64_t offset, int64_t limit, std::vector<StoredRecord>& records,
                   std::string& error);
    // `limit` records beside `from` in Query's order, sought through the order's index rather than
    // counted off: after it (from the first record when `from` is nullptr), or with `backwards`
    // before it (from the last record), nearest first; `skip` of them passed over first.
    bool Seek(const RecordFilter& filter, const StoredRecord* from, bool backwards, int64_t skip, int64_t limit,
              std::vector<StoredRecord>& records, std::string& error);
    bool Import(int64_t importId, ImportDetails& details, std::string& error);
    bool Meters(std::vector<StoredMeter>& meters, std::string& error);
    // The protocols, oldest first; of one meter when `serial` is given.
    bool Protocols(std::vector<StoredProtocol>& protocols, std::string& error, const std::string& serial = "");
    // Every meter whose last pH protocol's calibration plus its interval lies before `todayIso`
    // (YYYY-MM-DD); of one meter when `serial` is given.
    bool DueCalibrations(const std::string& todayIso, std::vector<DueCalibration>& due, std::string& error,
                         const std::string& serial = "");
    bool AuditTrail(const AuditFilter& filter, std::vector<AuditEntry>& entries, std::string& error);
    // The engine's integrity check and the archive's own (every record belongs to a meter and
    // an import, every import's count of new records matches its records); `findings` says
    // what is wrong, empty when all is well.
    bool Check(std::vector<std::string>& findings, std::string& error);
    // Whether the whole file reads as sound (SQLite's quick_check; it reads every page), before
    // a copy of it is made; false with the "beschädigt" message naming the place.
    bool Sound(std::string& error);

private:
    Archive(std::unique_ptr<db::Connection> connection, int version)
        : m_connection(std::move(connection)), m_version(version)
    {
    }
    // False with the archive's read-only message when it may not be written.
    bool Writable(std::string& error) const;
    // The meter's row (its model with its serial number), made where the archive has none yet.
    bool MeterId(const std::string& serial, const std::string& name, const std::string& firmware, int64_t& id,
                 std::string& error);
    bool AuditInside(AuditAction action, const std::string& object, const std::string& detail, const Origin& origin,
                     std::string& error);

    std::unique_ptr<db::Connection> m_connection;
    int m_version;
};

// A meter's serial number as people read it: "ohne Seriennummer" where the data set had none.
std::string SerialNumberShown(const std::string& serial);

// The text of a protocol as the archive tells protocols apart: its file text without the user
// who read it.
std::string ProtocolIdentity(const CalProtocolRecord& protocol);

}  // namespace kelvra::archive
