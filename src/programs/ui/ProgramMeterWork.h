#pragma once
// A program window's meter operations: one at a time behind the wait window (with the hourglass
// on the main window and on the window itself), and what a failure means to the user, said in
// the one box the runner shows with the port's and the meter side's reasons in it.
#include <functional>
#include <optional>

#include "link/MeterResult.h"
#include "programs/ui/ProgramServices.h"

class QWidget;

namespace kelvra {

class MainFrame;

class ProgramMeterWork {
public:
    // What a failed operation says, after its text:
    enum class Failure {
        Always,         // a failure, also after the user's stop
        UnlessStopped,  // a reading: nothing after the user's own stop
        Store,          // a store: after a stop, that it may have been stored; where the meter could
                        // not be read afterwards, that the outcome is not known
        Delete,         // a delete, with the same word about an unknown outcome
        StoreReadBack,  // a store as Store, but nothing after the user's stop: the window reads the
                        // meter back and says in one box what it holds
    };

    ProgramMeterWork(MainFrame& frame, QWidget& window, const ProgramServices& services)
        : m_frame(frame), m_window(window), m_services(services)
    {
    }
    // Runs `work` behind the wait window showing `waitText`, then one box: `failureText` and the
    // reasons after a failure (worded as `kind` says), the reasons alone after a success that
    // had some. Nothing (and no box) when another operation runs.
    std::optional<MeterResult> Run(const std::function<MeterResult()>& work, Failure kind, int failureText,
                                   int waitText = 1149);

private:
    MainFrame& m_frame;
    QWidget& m_window;
    ProgramServices m_services;
};

}  // namespace kelvra
