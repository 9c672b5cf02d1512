#pragma once
// Waiting without blocking the windows. Core never spins: a wait for the meter is "until data
// arrives, the time runs out, or someone wakes me", and the platform lets user-interface events
// run meanwhile, so the windows repaint and a Cancel button works during an exchange.
#include <cstdint>
#include <vector>

#include "core/Convert.h"

namespace kelvra {

class SerialPort;

class EventPump {
public:
    virtual ~EventPump() = default;
    // Lets pending user-interface events run, without waiting.
    virtual void ProcessEvents() = 0;
    // Lets pending repaints run but no user input (a long fill or export, during which a click
    // could pull the data from under it).
    virtual void ProcessRepaints() {}
    // Lets events run until one of `ports` has data to read, `maxMs` milliseconds have passed,
    // or Wake() is called (also from an event handler that runs during the wait).
    virtual void WaitForData(const std::vector<SerialPort*>& ports, int maxMs) = 0;
    virtual void Wake() = 0;
};

// The clock: a monotonic one in milliseconds for time-outs and pacing, and the wall clock for
// what is stamped with the moment (an import, a printout). The platform gives the real one
// (QtClock), the tests a scripted one.
class Clock {
public:
    virtual ~Clock() = default;
    virtual int64_t NowMs() = 0;
    // The local date and time, to the second.
    virtual DateTime Now() = 0;
};

}  // namespace kelvra
