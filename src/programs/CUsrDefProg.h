#pragma once
// The photometer's user-defined programs (900 to 999): the meter's programs kept in a cache that
// follows every change the PC makes, and the program files of the working directory.
//
// Every meter operation is one conversation of its own ("U.400", then the command). The cache is
// read by Update when the console opens; the list and lookup operations answer from it without
// talking to the meter. When a change may have reached the meter without the cache knowing
// (a failed store, overwrite or delete), the cache is read again before it is used.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/AuditTrail.h"
#include "programs/ProgramFiles.h"
#include "programs/UserProgram.h"

#include "link/MeterConversation.h"

namespace kelvra {

class CCommunication;
class CConfig;
class CDevice;
class CSerialLink;
class EventPump;
class Reporter;
class Trash;
struct MeterAnswer;

// One program as the meter keeps it: NO, MODEL, CUV, LAMBDA, MRB, MRE, E0, SLOPE, RES, FORM,
// UNIT, BLANKREQ, CALPSB, CALREQ. An empty entry has NO "0".
struct MeterProgram {
    std::array<std::string, 14> fields = {"0"};
    const std::string& No() const { return fields[0]; }
};

// BadEntry: a line that is not a program number of the meter's range (noise on the line).
enum class ListParse { Ok, TooShort, TooMany, BadEntry };

// How the last store or delete ended as far as the meter shows it. Unknown: the command may have
// reached the meter, and the meter could not be read afterwards (or the user stopped it).
enum class ChangeOutcome { Done, Failed, Unknown };

class CUsrDefProg {
public:
    static constexpr int16_t kCacheSize = 100;
    // Hears the progress of Update: `done` of `total` programs read.
    using UpdateProgress = std::function<void(int done, int total)>;

    CUsrDefProg(CCommunication& communication, CSerialLink& link, CDevice& device, CConfig& config, Reporter& reporter,
                Trash& trash, EventPump& pump);

    // --- meter side -----------------------------------------------------------------------

    // The meter operations return what they came to, with the reasons (the port's, the meter
    // side's: a list too long or garbled, an error raised inside) for the caller's one box.

    // Reads the meter's programs into the cache. Succeeds also when no meter is online (the cache
    // is then empty). Fails, with an empty cache, when the list or a program cannot be read,
    // when the meter refuses the list and when StopUpdate ends it before every program was read.
    MeterResult Update(const UpdateProgress& progress = {});
    bool StopUpdate();
    bool ListMeter(std::vector<std::string>& strProgList, int16_t& intNumProgs) const;
    bool AlreadyExistsMeter(const std::string& strProgNum) const;
    // The lowest number from 900 that is not cached (up to 949 on meters with reduced user
    // methods, else 999). False when none is free, or while the cache does not follow the meter.
    bool GetFreeProgNumMeter(std::string& strProgNum) const;
    // Store a new program / overwrite one, each read back into the cache. False, sending
    // nothing, when an element holds a separator. When the answer was lost, late or half (the
    // repetition then refused as a duplicate), the meter's programs are read again and decide.
    // Where a change of the meter's programs or of a program file is recorded (the audit
    // trail): a program stored, overwritten or deleted only once the meter has done it.
    void SetAudit(AuditSink audit);
    MeterResult AddNew(const UserProgram& strProgram);
    MeterResult Modify(const UserProgram& strProgram);
    // The cached program: USER "---", the pairs empty.
    bool GetProgramMeter(UserProgram& strProgram, const std::string& strProgNum) const;
    // Deletes a program; an unclear answer is decided as for a store (the program is gone).
    MeterResult Delete(const std::string& strProgNum);
    // Deletes all programs; an unclear answer is decided from the meter's list (none left), and
    // one the meter could not show says so among the reasons.
    MeterResult DeleteAll();
    ChangeOutcome LastChange() const { return m_lastChange; }
    // Whether the cache holds the program exactly as the meter keeps it (USER and the pairs
    // aside); tells only while the cache follows the meter.
    bool HoldsExactly(const UserProgram& strProgram) const;

    int16_t CachedCount() const { return m_count; }
    // False after a change may have reached the meter unseen, until the cache is read again.
    bool CacheFollowsMeter() const { return !m_stale; }

    // The parsers of the list and record answers, public for their tests. The list parser calls
    // `yield` after every number; an entry must be three digits from 900 to `highest`, each listed once.
    static ListParse ParseProgramList(std::string_view answer, std::vector<std::string>& numbers,
                                      const std::function<void()>& yield = {}, int highest = 999);
    static bool ParseProgramRecord(std::string_view answer, MeterProgram& entry);
    // "U.500#14," or "U.502#14," followed by the 14 values the meter keeps, without the line end.
    static std::string StoreCommand(std::string_view prefix, const UserProgram& strProgram);

    // --- file side (the working directory) ----------------------------------------------------

    // The working directory, read from the configuration at first use (so building the shared
    // objects writes no file).
    std::string WorkDir();
    // Stores a new working directory and keeps what the configuration then gives back.
    bool SetWorkDir(const std::string& strWorkDir);
    bool ListPC(std::vector<std::string>& strProgNumList, std::vector<std::string>& strFileNameList, int16_t& intNumProgs);
    bool SaveToFile(const UserProgram& strProgram, const std::string& strFilePath);
    bool ReadFromFile(UserProgram& strProgram, const std::string& strFileName);
    bool DeleteFile(const std::string& strFileName);
    bool DeleteFileAll();

private:
    // "U.400", then `command`. `sent` tells whether the command went out (the greeting was answered).
    MeterAnswer Converse(const std::string& command, bool& sent, bool stopOnFailure = false);
    // One meter operation: `work` with its reasons held for the result.
    MeterResult Operation(const std::function<bool()>& work);
    void Record(AuditAction action, const std::string& number) const;
    // Update's work, also for the changes that read the cache again.
    bool ReadCache(const UpdateProgress& progress = {});
    MeterResult Store(std::string_view prefix, const UserProgram& strProgram, bool overwrite);
    // Puts a program read back after a store into the cache; false when the cache cannot place it.
    bool Place(MeterProgram entry, bool overwrite);
    bool ReadProgram(const std::string& no, MeterProgram& entry, bool& cancelled);
    // A change may have reached the meter: forget the cache and, unless the user cancelled, read
    // it again at once.
    void Resync(bool cancelled);
    // Reads the cache again where a failed change left it behind; false when that fails.
    bool EnsureFollowsMeter();
    void ClearCache();
    // After an unclear answer to a change: reads the meter's programs again and asks `holds`
    // whether they show the change. Sets the outcome; Unknown when they cannot be read.
    bool DecideFromMeter(const std::function<bool()>& holds);
    int HighestNumber() const;
    void Say(const std::string& text);
    int IndexOf(const std::string& strProgNum) const;
    ProgramFiles& Files();

    CCommunication& m_communication;
    CSerialLink& m_link;
    CDevice& m_device;
    AuditSink m_audit;
    CConfig& m_config;
    Reporter& m_reporter;
    EventPump& m_pump;
    std::array<MeterProgram, kCacheSize> m_cache;
    int16_t m_count = 0;
    bool m_fUpdate = false;
    bool m_stale = false;
    ProgramFiles m_files;
    bool m_workDirRead = false;
    ChangeOutcome m_lastChange = ChangeOutcome::Failed;
    MeterReasons* m_reasons = nullptr;  // the running operation's
    AskOutcome m_lastOutcome = AskOutcome::Answered;  // of the last command that failed
};

}  // namespace kelvra
