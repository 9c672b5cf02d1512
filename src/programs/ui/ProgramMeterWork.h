#pragma once
// A program window's meter operations: one at a time behind the wait window, with the hourglass
// on the main window and on the window itself, and what to say when a store failed or was
// stopped by the user.
#include <functional>

class QWidget;

namespace kelvra {

class MainFrame;
class Reporter;

class ProgramMeterWork {
public:
    ProgramMeterWork(MainFrame& frame, QWidget& window, Reporter& reporter)
        : m_frame(frame), m_window(window), m_reporter(reporter)
    {
    }
    // Runs `work` behind the wait window showing `waitText`; false when it could not start.
    bool Run(const std::function<void()>& work, int waitText = 1149);
    // The user stopped the last operation (Abbrechen, the close box or Escape of the wait window).
    bool Stopped() const { return m_stopped; }
    // A store that failed: `failureText`, or after the user's stop that it may have been stored.
    void ReportStoreFailure(int failureText) const;
    // A reading of the meter's list that failed: 1150, nothing after the user's own stop.
    void ReportReadFailure() const;

private:
    MainFrame& m_frame;
    QWidget& m_window;
    Reporter& m_reporter;
    bool m_stopped = false;
};

}  // namespace kelvra
