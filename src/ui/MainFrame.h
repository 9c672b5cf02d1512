#pragma once
// What a child window (the document, and the program and protocol windows) may ask of the main
// window: the hourglass, the status panels, the menus' availability, and meter conversations,
// one at a time, behind the wait window. Child windows see no more of the main window than
// this, so each can be tested with a small stand-in.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/Reporter.h"
#include "link/MeterResult.h"

class QWidget;

namespace kelvra {

class frmWait;

// Mouse pointers of SetMousePointer.
namespace pointer {
constexpr int16_t kDefault = 0;
constexpr int16_t kHourglass = 11;
}  // namespace pointer

// One meter operation of a feature; it may show how far it has come in the wait window, and
// gives what it came to.
using MeterOperation = std::function<MeterResult(frmWait& wait)>;

// What the window says about an operation's result: one box of `kind` with `text`, none where the
// text is empty.
struct MeterMessage {
    MsgKind kind = MsgKind::Error;
    std::string text;
};
using MeterVerdict = std::function<MeterMessage(const MeterResult& result)>;

// The usual verdict: after a failure `failureText` with the reasons under it, an error; after a
// stop by the user (no fault) a warning that says `stoppedText` instead where there is one, else
// nothing at all; after a success the reasons that came all the same, if any, as an error.
MeterMessage FailureMessage(const MeterResult& result, int failureText, int stoppedText = 0);

class MainFrame {
public:
    virtual ~MainFrame() = default;
    // The window that owns dialogs, message boxes and the wait window.
    virtual QWidget* FrameWindow() = 0;
    virtual void SetMousePointer(int16_t intMousePointerVal) = 0;
    virtual void SetStatusBarCOM(const std::string& strCOMPort, const std::string& strBaudrate) = 0;
    virtual void SetStatusBarDevice(const std::string& strDeviceName, const std::string& strSerNum) = 0;
    virtual void SetStatusBarUserName(const std::string& strUserName) = 0;
    // Applies the availability of menus and buttons anew; `fDocRemains` is false while the last
    // document window unloads (it still counts then).
    virtual void RefreshMenus(bool fDocRemains) = 0;
    virtual bool ToolbarIsChecked() const = 0;

    // Shows the hourglass and the wait window with `waitText`, takes no user input anywhere
    // meanwhile, pauses the timers of `caller`, and runs `operation`. A cancel stops the
    // exchange, and the wait window stays, saying the transfer is being ended, until the
    // operation has returned. Then the one box `verdict` words (by default FailureMessage with
    // nothing of the window's own). Gives the result; nothing (and nothing run) while another
    // operation runs.
    virtual std::optional<MeterResult> RunMeterOperation(const std::string& waitText, const MeterOperation& operation,
                                                         const MeterVerdict& verdict = {},
                                                         QWidget* caller = nullptr) = 0;
    virtual bool MeterOperationRunning() const = 0;
    // While busy (a meter operation, a grid being filled, an export), closing, new, open, the
    // device search and exit wait until the work is done: no window is pulled from under it.
    virtual void SetBusy(bool busy) = 0;
};

// Busy for the lifetime of the scope.
class BusyScope {
public:
    explicit BusyScope(MainFrame& frame) : m_frame(frame) { m_frame.SetBusy(true); }
    ~BusyScope() { m_frame.SetBusy(false); }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    MainFrame& m_frame;
};

}  // namespace kelvra
