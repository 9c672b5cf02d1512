/*
 * Reads the steady clock in whole milliseconds.
 */
#include "core/EventPump.h"

#include <chrono>

namespace kelvra {

int64_t SteadyClock::NowMs()
{
    using namespace std::chrono;
    // Its epoch is arbitrary, so only differences between readings mean anything.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace kelvra
