#pragma once
// A program window's meter operations: one at a time behind the wait window, with the hourglass
// on the main window and on the window itself, and what to say when one failed or was stopped
// by the user: one box per failure, the port's and the meter side's reasons in it.
#include <functional>
#include <string>
#include <vector>

class QWidget;

#include "programs/ui/ProgramServices.h"

namespace kelvra {

class MainFrame;

class ProgramMeterWork {
public:
    ProgramMeterWork(MainFrame& frame, QWidget& window, const ProgramServices& services)
        : m_frame(frame), m_window(window), m_services(services)
    {
    }
    // Runs `work` behind the wait window showing `waitText`; false when it could not start.
    // `work` gives whether it succeeded; reasons gathered by a success are still said.
    bool Run(const std::function<bool()>& work, int waitText = 1149);
    // The user stopped the last operation (Abbrechen, the close box or Escape of the wait window).
    bool Stopped() const { return m_stopped; }
    // A failure in one box: `text`, then why.
    void ReportFailure(int text);
    // A store that failed: `failureText`, after the user's stop that it may have been stored,
    // and where the meter could not be read afterwards that the outcome is not known.
    void ReportStoreFailure(int failureText);
    // A delete that failed, with the same word about an unknown outcome.
    void ReportDeleteFailure(int failureText);
    // A reading of the meter's list that failed: 1150, nothing after the user's own stop.
    void ReportReadFailure();

private:
    void Say(bool error, std::string text);

    MainFrame& m_frame;
    QWidget& m_window;
    ProgramServices m_services;
    bool m_stopped = false;
    std::vector<std::string> m_reasons;
};

}  // namespace kelvra
