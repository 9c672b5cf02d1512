#pragma once
// The real clock: the monotonic one for time-outs, and the system's local date and time.
#include "core/EventPump.h"

namespace kelvra {

class QtClock : public Clock {
public:
    int64_t NowMs() override;
    DateTime Now() override;
};

}  // namespace kelvra
