/*
 * Gives the core a monotonic millisecond count for time-outs, and the local date and time split
 * into fields.
 */
#include "platform/QtClock.h"

#include <QDateTime>
#include <chrono>

namespace kelvra {

int64_t QtClock::NowMs()
{
    using namespace std::chrono;
    // The steady clock's epoch is arbitrary, so only differences between two readings mean
    // anything.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

DateTime QtClock::Now()
{
    // Read once, so the date and the time come from the same instant.
    const QDateTime now = QDateTime::currentDateTime();
    return {now.date().year(), now.date().month(), now.date().day(),
            now.time().hour(), now.time().minute(), now.time().second()};
}

}  // namespace kelvra
