#include "programs/CUsrDefProg.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "settings/CConfig.h"
#include "core/EventPump.h"
#include "core/Reporter.h"
#include "core/StringTable.h"
#include "link/CCommunication.h"
#include "link/CDevice.h"
#include "link/CSerialLink.h"
#include "link/MeterConversation.h"

namespace kelvra {

namespace {

bool EndsWithOk(std::string_view text)
{
    const std::string_view ok = CSerialLink::AnswerOK;
    return text.size() >= ok.size() && text.substr(text.size() - ok.size()) == ok;
}

// The last `n` characters (not bytes) of a UTF-8 text, all of it when shorter.
std::string_view LastCharacters(std::string_view text, size_t n)
{
    size_t start = text.size();
    while (start > 0 && n > 0) {
        --start;
        if ((static_cast<unsigned char>(text[start]) & 0xC0) != 0x80) --n;
    }
    return text.substr(start);
}

// Catches what an operation raises, says it, and gives the operation's failure value.
template <class Say, class Operation>
bool Guarded(Say&& say, Operation&& operation)
{
    try {
        return operation();
    } catch (const std::exception& e) {
        say(e.what());
        return false;
    }
}

// A list entry is a program number: three digits from 900 to `highest`. Anything else is noise
// and must never become part of a command.
bool IsListedNumber(std::string_view entry, int highest)
{
    if (entry.size() != 3) return false;
    int number = 0;
    for (const char c : entry) {
        if (c < '0' || c > '9') return false;
        number = number * 10 + (c - '0');
    }
    return number >= 900 && number <= highest;
}

}  // namespace

CUsrDefProg::CUsrDefProg(CCommunication& communication, CSerialLink& link, CDevice& device, CConfig& config,
                         Reporter& reporter, Trash& trash, EventPump& pump)
    : m_communication(communication), m_link(link), m_device(device), m_config(config), m_reporter(reporter),
      m_pump(pump), m_files("", reporter, trash)
{
}

// --- parsers -----------------------------------------------------------------------------

ListParse CUsrDefProg::ParseProgramList(std::string_view answer, std::vector<std::string>& numbers,
                                        const std::function<void()>& yield, int highest)
{
    numbers.clear();
    std::string_view rest = answer;
    for (;;) {
        if (rest.size() < 2) return ListParse::TooShort;
        rest.remove_prefix(2);
        // A line is left while the rest still ends with the whole OK terminator.
        if (!EndsWithOk(rest)) return ListParse::Ok;
        const size_t crlf = rest.find("\r\n");
        if (numbers.size() == static_cast<size_t>(kCacheSize)) return ListParse::TooMany;
        // A number listed twice is no list the meter keeps: noise, or two lists run together.
        const std::string_view entry = rest.substr(0, crlf);
        if (!IsListedNumber(entry, highest) || std::find(numbers.begin(), numbers.end(), entry) != numbers.end()) {
            numbers.clear();
            return ListParse::BadEntry;
        }
        numbers.emplace_back(entry);
        rest.remove_prefix(crlf);
        if (yield) yield();
    }
}

bool CUsrDefProg::ParseProgramRecord(std::string_view answer, MeterProgram& entry)
{
    if (!EndsWithOk(answer)) return false;
    std::vector<std::string_view> f;
    for (size_t start = 0;;) {
        const size_t semicolon = answer.find(';', start);
        f.push_back(answer.substr(start, semicolon == std::string_view::npos ? std::string_view::npos : semicolon - start));
        if (semicolon == std::string_view::npos) break;
        start = semicolon + 1;
    }
    if (f.size() < 15) return false;
    // The seventh field must read "0"; the meter marks programs it does not hand out otherwise.
    if (f[6] != "0") return false;
    MeterProgram read;
    read.fields[0] = LastCharacters(f[0], 3);  // f0 carries the line break before the number
    for (size_t i = 1; i <= 5; ++i) read.fields[i] = f[i];
    for (size_t i = 6; i <= 12; ++i) read.fields[i] = f[i + 1];
    read.fields[13] = !f[14].empty() && f[14].front() == '1' ? "1" : "0";  // f14 carries the terminator
    entry = std::move(read);
    return true;
}

std::string CUsrDefProg::StoreCommand(std::string_view prefix, const UserProgram& strProgram)
{
    std::string command(prefix);
    for (size_t i = 0; i < prog::kMeterElements.size(); ++i) {
        if (i > 0) command += ',';
        command += strProgram[prog::kMeterElements[i]];
    }
    return command;
}

// --- conversations -----------------------------------------------------------------------

MeterAnswer CUsrDefProg::Converse(const std::string& command, bool& sent, bool stopOnFailure)
{
    sent = false;
    MeterConversation talk(m_link, m_communication, 4);
    const MeterAnswer greeting = talk.Open();
    if (!greeting.Complete()) {
        m_lastOutcome = greeting.outcome;
        return greeting;
    }
    sent = true;
    MeterAnswer answer = talk.Ask(command);
    if (answer.outcome != AskOutcome::Answered) m_lastOutcome = answer.outcome;
    if (stopOnFailure && !answer.Complete()) {
        // The meter may still be sending the list: tell it to stop.
        talk.Continue();
        talk.Ask("U.999");
    }
    return answer;
}

bool CUsrDefProg::ReadProgram(const std::string& no, MeterProgram& entry, bool& cancelled)
{
    bool sent = false;
    const MeterAnswer answer = Converse("U.513#1," + no, sent);
    cancelled = answer.outcome == AskOutcome::Cancelled;
    return answer.Complete() && ParseProgramRecord(answer.text, entry);
}

void CUsrDefProg::ClearCache()
{
    m_cache.fill(MeterProgram{});
    m_count = 0;
}

void CUsrDefProg::Resync(bool cancelled)
{
    ClearCache();
    m_stale = true;
    // After a cancel the user wants the meter left alone; the next change reads the cache first.
    if (!cancelled) ReadCache();
}

bool CUsrDefProg::EnsureFollowsMeter() { return !m_stale || ReadCache(); }

int CUsrDefProg::HighestNumber() const { return m_device.LastUserProgram(); }

void CUsrDefProg::Say(const std::string& text)
{
    if (m_reasons) m_reasons->Add(text);
    else m_reporter.Error(text);
}

MeterResult CUsrDefProg::Operation(const std::function<bool()>& work)
{
    MeterReasons reasons(m_link);
    MeterReasons* const outer = std::exchange(m_reasons, &reasons);
    m_lastOutcome = AskOutcome::Answered;
    const bool ok = work();
    m_reasons = outer;
    return reasons.Result(ok, ok ? AskOutcome::Answered : m_lastOutcome);
}

bool CUsrDefProg::DecideFromMeter(const std::function<bool()>& holds)
{
    Resync(false);
    // A reading right after a late answer can run into the answers still on their way; the link
    // drains them before the second reading. A stop or a lost line is not tried again.
    if (m_stale && m_fUpdate && m_link.LastFailure() == LinkFailure::NoAnswer) ReadCache();
    if (m_stale) {
        m_lastChange = ChangeOutcome::Unknown;
        return false;
    }
    return holds();
}

bool CUsrDefProg::HoldsExactly(const UserProgram& strProgram) const
{
    const int at = IndexOf(strProgram[prog::NO]);
    if (at < 0) return false;
    const MeterProgram& held = m_cache[at];
    for (size_t i = 0; i + 1 < prog::kMeterElements.size(); ++i)
        if (held.fields[i] != strProgram[prog::kMeterElements[i]]) return false;
    // The record carries CALREQ as the parser reads it.
    const std::string& calreq = strProgram[prog::kMeterElements.back()];
    return held.fields.back() == (!calreq.empty() && calreq.front() == '1' ? "1" : "0");
}

int CUsrDefProg::IndexOf(const std::string& strProgNum) const
{
    for (int i = 0; i < m_count; ++i)
        if (m_cache[i].No() == strProgNum) return i;
    return -1;
}

// --- meter side --------------------------------------------------------------------------

MeterResult CUsrDefProg::Update(const UpdateProgress& progress)
{
    return Operation([&] { return ReadCache(progress); });
}

bool CUsrDefProg::ReadCache(const UpdateProgress& progress)
{
    m_fUpdate = true;
    ClearCache();
    m_stale = false;
    if (!m_device.Online()) return true;
    // Until every listed program has been read, the (empty) cache does not stand for the meter.
    m_stale = true;
    const bool read = Guarded([this](const std::string& text) { Say(text); }, [&] {
        bool sent = false;
        const MeterAnswer list = Converse("U.512", sent, true);
        // A refused list is no empty list: the meter may hold programs all the same.
        if (!list.Ok()) return false;
        std::vector<std::string> numbers;
        const ListParse parsed =
            ParseProgramList(list.text, numbers, [this] { m_pump.ProcessEvents(); }, HighestNumber());
        if (parsed == ListParse::TooMany) Say(ResText(txt::kTooManyPrograms));
        if (parsed == ListParse::BadEntry) Say(ResText(txt::kProgramListGarbled));
        if (parsed != ListParse::Ok) return false;
        const int total = static_cast<int>(numbers.size());
        for (int k = 0; k < total; ++k) {
            if (progress) progress(k, total);
            // Stopped: no entry may stand with its number alone.
            if (!m_fUpdate) return false;
            bool cancelled = false;
            if (!ReadProgram(numbers[k], m_cache[k], cancelled)) return false;
        }
        m_count = static_cast<int16_t>(total);
        if (progress) progress(total, total);
        return true;
    });
    if (!read) {
        ClearCache();
        return false;
    }
    m_stale = false;
    return true;
}

bool CUsrDefProg::StopUpdate()
{
    m_fUpdate = false;
    return true;
}

bool CUsrDefProg::ListMeter(std::vector<std::string>& strProgList, int16_t& intNumProgs) const
{
    if (strProgList.size() < static_cast<size_t>(m_count)) return false;
    intNumProgs = m_count;
    for (int i = 0; i < m_count; ++i) strProgList[i] = m_cache[i].No();
    return true;
}

bool CUsrDefProg::AlreadyExistsMeter(const std::string& strProgNum) const { return IndexOf(strProgNum) >= 0; }

bool CUsrDefProg::GetFreeProgNumMeter(std::string& strProgNum) const
{
    strProgNum.clear();
    // A number proposed from a cache that lost step with the meter could be taken already.
    if (m_stale) return false;
    const int highest = HighestNumber();
    for (int n = 900; n <= highest; ++n) {
        const std::string text = std::to_string(n);
        if (!AlreadyExistsMeter(text)) {
            strProgNum = text;
            return true;
        }
    }
    return false;
}

MeterResult CUsrDefProg::Store(std::string_view prefix, const UserProgram& strProgram, bool overwrite)
{
    return Operation([&] {
        m_lastChange = ChangeOutcome::Failed;
        const bool stored = Guarded([this](const std::string& text) { Say(text); }, [&] {
            if (strProgram.HasSeparator()) return false;
            if (!EnsureFollowsMeter()) return false;
            // A new program never replaces one the meter holds unasked.
            if (!overwrite && IndexOf(strProgram[prog::NO]) >= 0) return false;
            bool sent = false;
            const MeterAnswer answer = Converse(StoreCommand(prefix, strProgram), sent);
            if (!sent) return false;
            bool cancelled = answer.outcome == AskOutcome::Cancelled;
            // Only the bare terminator counts as stored.
            if (answer.outcome == AskOutcome::Answered && answer.text == CSerialLink::AnswerOK) {
                // The cache takes what the meter gives back, not what was sent.
                MeterProgram entry;
                if (ReadProgram(strProgram[prog::NO], entry, cancelled) && Place(std::move(entry), overwrite)) return true;
            }
            if (cancelled) {
                // After the user's stop the meter is left alone; the next change reads it first.
                Resync(true);
                m_lastChange = ChangeOutcome::Unknown;
                return false;
            }
            // The first attempt may have been stored with its answer lost, late or half, and the
            // repetition refused as a duplicate: what the meter holds now tells.
            return DecideFromMeter([&] { return HoldsExactly(strProgram); });
        });
        if (stored) m_lastChange = ChangeOutcome::Done;
        return stored;
    });
}

bool CUsrDefProg::Place(MeterProgram entry, bool overwrite)
{
    if (overwrite) {
        const int at = IndexOf(entry.No());
        if (at < 0) return false;
        m_cache[at] = std::move(entry);
        return true;
    }
    if (m_count >= kCacheSize) return false;
    int at = 0;
    while (at < m_count && m_cache[at].No() < entry.No()) ++at;
    if (at < m_count && m_cache[at].No() == entry.No()) return false;
    for (int i = m_count; i > at; --i) m_cache[i] = std::move(m_cache[i - 1]);
    m_cache[at] = std::move(entry);
    ++m_count;
    return true;
}

void CUsrDefProg::SetAudit(AuditSink audit)
{
    m_audit = audit;
    m_files.SetAudit(std::move(audit));
}

void CUsrDefProg::Record(AuditAction action, const std::string& number) const
{
    if (m_audit) m_audit(action, number, m_device.DeviceName() + " " + m_device.SerialNumber());
}

MeterResult CUsrDefProg::AddNew(const UserProgram& strProgram)
{
    MeterResult stored = Store("U.500#14,", strProgram, false);
    if (stored) Record(AuditAction::ProgramStored, strProgram[prog::NO]);
    return stored;
}

MeterResult CUsrDefProg::Modify(const UserProgram& strProgram)
{
    MeterResult stored = Store("U.502#14,", strProgram, true);
    if (stored) Record(AuditAction::ProgramChanged, strProgram[prog::NO]);
    return stored;
}

bool CUsrDefProg::GetProgramMeter(UserProgram& strProgram, const std::string& strProgNum) const
{
    strProgram = UserProgram{};
    const int at = IndexOf(strProgNum);
    if (at < 0) return false;
    const MeterProgram& entry = m_cache[at];
    for (size_t i = 0; i < prog::kMeterElements.size(); ++i) strProgram[prog::kMeterElements[i]] = entry.fields[i];
    strProgram[prog::USER] = "---";
    return true;
}

MeterResult CUsrDefProg::Delete(const std::string& strProgNum)
{
    return Operation([&] {
        m_lastChange = ChangeOutcome::Failed;
        const bool deleted = Guarded([this](const std::string& text) { Say(text); }, [&] {
            // The number goes into the command line: a separator in it would make another command.
            if (HasProgramSeparator(strProgNum)) return false;
            if (!EnsureFollowsMeter()) return false;
            const bool listed = IndexOf(strProgNum) >= 0;
            bool sent = false;
            const MeterAnswer answer = Converse("U.521#1," + strProgNum, sent);
            if (!sent) return false;
            if (answer.outcome == AskOutcome::Cancelled) {
                Resync(true);
                m_lastChange = ChangeOutcome::Unknown;
                return false;
            }
            if (!answer.Ok()) {
                // The first attempt may have deleted it with its answer lost, late or half, and the
                // repetition refused for an unknown program: gone from the meter is deleted.
                return DecideFromMeter([&] { return listed && IndexOf(strProgNum) < 0; });
            }
            const int at = IndexOf(strProgNum);
            if (at < 0) {
                Resync(false);
                return false;
            }
            for (int i = at; i + 1 < m_count; ++i) m_cache[i] = std::move(m_cache[i + 1]);
            m_cache[m_count - 1] = MeterProgram{};
            int16_t count = 0;
            while (count < kCacheSize && m_cache[count].No() != "0") ++count;
            m_count = count;
            return true;
        });
        if (deleted) m_lastChange = ChangeOutcome::Done;
        if (deleted) Record(AuditAction::ProgramDeleted, strProgNum);
        return deleted;
    });
}

MeterResult CUsrDefProg::DeleteAll()
{
    return Operation([&] {
        m_lastChange = ChangeOutcome::Failed;
        const bool deleted = Guarded([this](const std::string& text) { Say(text); }, [&] {
            bool sent = false;
            const MeterAnswer answer = Converse("U.520", sent);
            if (!sent) return false;
            if (answer.outcome == AskOutcome::Cancelled) {
                Resync(true);
                m_lastChange = ChangeOutcome::Unknown;
                return false;
            }
            if (!answer.Ok()) {
                // The first attempt may have deleted them with its answer lost, late or half: a
                // meter that lists no program has done it.
                const bool none = DecideFromMeter([this] { return m_count == 0; });
                if (m_lastChange == ChangeOutcome::Unknown) Say(ResText(txt::kDeleteAllUnknown));
                return none;
            }
            ClearCache();
            m_stale = false;
            return true;
        });
        if (deleted) m_lastChange = ChangeOutcome::Done;
        if (deleted) Record(AuditAction::ProgramDeleted, "900-999");
        return deleted;
    });
}

// --- file side ---------------------------------------------------------------------------

ProgramFiles& CUsrDefProg::Files()
{
    if (!m_workDirRead) {
        m_files.SetFolder(m_config.WorkDir());
        m_workDirRead = true;
    }
    return m_files;
}

std::string CUsrDefProg::WorkDir() { return Files().Folder(); }

bool CUsrDefProg::SetWorkDir(const std::string& strWorkDir)
{
    const bool stored = m_config.SetWorkDir(strWorkDir);
    m_files.SetFolder(m_config.WorkDir());
    m_workDirRead = true;
    return stored;
}

bool CUsrDefProg::ListPC(std::vector<std::string>& strProgNumList, std::vector<std::string>& strFileNameList,
                         int16_t& intNumProgs)
{
    return Files().ListPC(strProgNumList, strFileNameList, intNumProgs);
}

bool CUsrDefProg::SaveToFile(const UserProgram& strProgram, const std::string& strFilePath)
{
    return Files().SaveToFile(strProgram, strFilePath);
}

bool CUsrDefProg::ReadFromFile(UserProgram& strProgram, const std::string& strFileName)
{
    return Files().ReadFromFile(strProgram, strFileName);
}

bool CUsrDefProg::DeleteFile(const std::string& strFileName) { return Files().DeleteFile(strFileName); }

bool CUsrDefProg::DeleteFileAll() { return Files().DeleteFileAll(); }

}  // namespace kelvra
