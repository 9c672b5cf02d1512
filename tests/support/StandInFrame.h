#pragma once
// A small stand-in for the main window, for testing a child window on its own: it records what
// the child asks of it and runs meter operations the one way there is.
#include <QWidget>
#include <string>
#include <vector>

#include "ui/MainFrame.h"
#include "ui/MeterOperation.h"

namespace kelvra::test {

struct StandInFrame : MainFrame {
    explicit StandInFrame(Services& s) : runner(s.settings, s.link, s.reporter, s.stopUpdate) {}
    QWidget* FrameWindow() override { return &window; }
    void SetMousePointer(int16_t p) override { pointers.push_back(p); }
    void SetStatusBarCOM(const std::string&, const std::string&) override {}
    void SetStatusBarDevice(const std::string&, const std::string&) override {}
    void SetStatusBarUserName(const std::string&) override {}
    void RefreshMenus(bool fDocRemains) override { refreshes.push_back(fDocRemains); }
    bool ToolbarIsChecked() const override { return true; }
    std::optional<MeterResult> RunMeterOperation(const std::string& text, const MeterOperation& op,
                                                 const MeterVerdict& verdict = {}, QWidget* caller = nullptr) override
    {
        waitTexts.push_back(text);
        return runner.Run(*this, text, op, verdict, caller);
    }
    bool MeterOperationRunning() const override { return runner.Running(); }
    void SetBusy(bool busy) override { busyChanges.push_back(busy); }

    QWidget window;  // owns the wait window, dialogs and message boxes
    MeterOperationRunner runner;
    std::vector<int16_t> pointers;
    std::vector<bool> refreshes;
    std::vector<std::string> waitTexts;
    std::vector<bool> busyChanges;
};

}  // namespace kelvra::test
