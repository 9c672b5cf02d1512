#pragma once
// A scripted serial world on simulated time: ports that exist or not, meters that answer
// commands after a delay, a clock that only moves when the exchange waits.
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/EventPump.h"
#include "core/Reporter.h"
#include "link/CCommunication.h"
#include "link/CDevice.h"
#include "link/CSerialLink.h"
#include "support/OpenLink.h"
#include "core/Platform.h"

namespace kelvra::test {

struct Reply {
    int64_t delayMs = 0;
    std::string bytes;
};

struct FakeWorld {
    int64_t now = 0;  // milliseconds of simulated time
    // The wall clock's date and time when simulated time was 0.
    DateTime wallAtStart{2024, 3, 7, 9, 5, 3};
    struct Port {
        bool exists = true;
        int failOpens = 0;  // this many opens fail before one succeeds
        int32_t listensAt = 0;  // 0: any baud rate; else silent at every other
        std::function<std::vector<Reply>(const std::string& command)> meter;  // none: silent
        std::vector<std::string> written;
        int opens = 0;
        int configures = 0;
    };
    std::map<int16_t, Port> ports;
    int existsChecks = 0;
    std::function<void()> onWait;  // runs at every wait, like a user's click during it
    // Things a user does at a given time during a wait (a click on Cancel), in time order.
    std::vector<std::pair<int64_t, std::function<void()>>> at;
    void At(int64_t time, std::function<void()> action) { at.emplace_back(time, std::move(action)); }
};

// A meter that answers each command with "\r\n" + payload + terminator.
inline std::function<std::vector<Reply>(const std::string&)> MeterAnswering(
    std::map<std::string, std::string> payloads, int64_t delayMs = 20)
{
    return [payloads, delayMs](const std::string& command) -> std::vector<Reply> {
        const std::string key = command.substr(0, command.size() >= 2 ? command.size() - 2 : 0);
        const auto it = payloads.find(key);
        if (it == payloads.end()) return {{delayMs, "\r\n?\r\n>"}};
        return {{delayMs, "\r\n" + it->second + "\r\n!\r\n>"}};
    };
}

class FakePort : public SerialPort {
public:
    explicit FakePort(FakeWorld& world) : m_world(world) {}
    bool Open(int16_t n, std::string& error) override
    {
        m_number = n;
        auto it = m_world.ports.find(n);
        if (it == m_world.ports.end() || !it->second.exists) {
            error = "port " + std::to_string(n) + " does not exist";
            return false;
        }
        if (it->second.failOpens > 0) {
            --it->second.failOpens;
            error = "port " + std::to_string(n) + " is busy";
            return false;
        }
        ++it->second.opens;
        m_open = true;
        return true;
    }
    void Close() override
    {
        m_open = false;
        m_pending.clear();
    }
    bool IsOpen() const override { return m_open; }
    int16_t PortNumber() const override { return m_number; }
    bool Configure(int32_t baud, std::string&) override
    {
        m_baud = baud;
        ++m_world.ports[m_number].configures;
        return true;
    }
    void DiscardOutput() override {}
    void DiscardInput() override
    {
        while (!m_pending.empty() && m_pending.front().first <= m_world.now) m_pending.pop_front();
    }
    bool Write(std::string_view bytes, std::string& error) override
    {
        if (!m_open) {
            error = "port not open";
            return false;
        }
        FakeWorld::Port& p = m_world.ports[m_number];
        p.written.emplace_back(bytes);
        if (!p.meter || (p.listensAt && p.listensAt != m_baud)) return true;
        for (const Reply& r : p.meter(std::string(bytes))) m_pending.emplace_back(m_world.now + r.delayMs, r.bytes);
        return true;
    }
    std::string ReadAll() override
    {
        std::string out;
        while (!m_pending.empty() && m_pending.front().first <= m_world.now) {
            out += m_pending.front().second;
            m_pending.pop_front();
        }
        return out;
    }
    // The time the next byte arrives, or -1.
    int64_t NextArrival() const { return m_pending.empty() ? -1 : m_pending.front().first; }

private:
    FakeWorld& m_world;
    int16_t m_number = 0;
    bool m_open = false;
    int32_t m_baud = 0;
    std::deque<std::pair<int64_t, std::string>> m_pending;
};

class FakeProvider : public SerialPortProvider {
public:
    explicit FakeProvider(FakeWorld& world) : m_world(world) {}
    std::unique_ptr<SerialPort> CreatePort() override { return std::make_unique<FakePort>(m_world); }
    bool COMPortExists(int16_t n) override
    {
        ++m_world.existsChecks;
        const auto it = m_world.ports.find(n);
        return it != m_world.ports.end() && it->second.exists;
    }

private:
    FakeWorld& m_world;
};

class FakeClock : public Clock {
public:
    explicit FakeClock(FakeWorld& world) : m_world(world) {}
    int64_t NowMs() override { return m_world.now; }
    DateTime Now() override
    {
        const DateTime& s = m_world.wallAtStart;
        DateTime now;
        ComposeDateTime(s.year, s.month, s.day, s.hour, s.minute, s.second + m_world.now / 1000, now);
        return now;
    }

private:
    FakeWorld& m_world;
};

// Waits by moving the clock to the next arrival on the given ports, at most `maxMs`.
class FakePump : public EventPump {
public:
    explicit FakePump(FakeWorld& world) : m_world(world) {}
    void ProcessEvents() override { ++processed; }
    void WaitForData(const std::vector<SerialPort*>& ports, int maxMs) override
    {
        ++waits;
        int64_t until = m_world.now + maxMs;
        for (SerialPort* p : ports) {
            const int64_t next = static_cast<FakePort*>(p)->NextArrival();
            if (next >= 0 && next < until) until = std::max(next, m_world.now);
        }
        if (!m_world.at.empty() && m_world.at.front().first < until) until = std::max(m_world.at.front().first, m_world.now);
        m_world.now = until;
        while (!m_world.at.empty() && m_world.at.front().first <= m_world.now) {
            auto action = std::move(m_world.at.front().second);
            m_world.at.erase(m_world.at.begin());
            action();
        }
        if (m_world.onWait) m_world.onWait();
    }
    void Wake() override { ++wakes; }
    int processed = 0;
    int waits = 0;
    int wakes = 0;

private:
    FakeWorld& m_world;
};

// The program's link objects over a scripted world, the device on top.
struct FakeLink {
    FakeWorld world;
    FakeProvider provider{world};
    FakeClock clock{world};
    FakePump pump{world};
    RecordingReporter reporter;
    OpenLink link{provider, pump, clock, reporter};
    CCommunication communication{link};
    CDevice device{communication, link, reporter};
};

}  // namespace kelvra::test
