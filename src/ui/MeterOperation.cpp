#include "ui/MeterOperation.h"

#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "ui/Dialogs.h"
#include "ui/HelpWindow.h"
#include "core/Reporter.h"
#include "core/StringTable.h"
#include "link/CSerialLink.h"

namespace kelvra {

MeterMessage FailureMessage(const MeterResult& result, int failureText, int stoppedText)
{
    if (result.ok) return {MsgKind::Error, JoinLines(result.reasons)};
    std::vector<std::string> lines = result.reasons;
    if (result.Stopped()) {
        if (stoppedText == 0) return {};
        lines.insert(lines.begin(), ResText(stoppedText));
        return {MsgKind::Warning, JoinLines(lines)};
    }
    if (failureText != 0) lines.insert(lines.begin(), ResText(failureText));
    return {MsgKind::Error, JoinLines(lines)};
}

std::optional<MeterResult> MeterOperationRunner::Run(MainFrame& frame, const std::string& waitText,
                                                     const MeterOperation& operation, const MeterVerdict& verdict,
                                                     QWidget* caller)
{
    if (m_running) return std::nullopt;
    m_running = true;
    frame.SetMousePointer(pointer::kHourglass);
    if (caller) caller->setCursor(Qt::WaitCursor);
    // The caller's timers (a refresh of a file list) do not fire into the conversation.
    QList<QPointer<QTimer>> paused;
    if (caller)
        for (QTimer* t : caller->findChildren<QTimer*>())
            if (t->isActive()) {
                t->stop();
                paused << t;
            }
    MeterResult result;
    {
        frmWait wait(frame.FrameWindow(), m_settings, [this] {
            m_link.COMStop();
            if (m_stop) m_stop();
        });
        // No input anywhere until the conversation has really ended, also after a cancel.
        wait.setWindowModality(Qt::ApplicationModal);
        // F1 in the wait window: the topic of the window that asked for the conversation.
        const int topic = caller ? HelpContextOf(caller) : 0;
        SetHelpContext(&wait, topic > 0 ? topic : help::kMeterSearch);
        wait.SetEndingText(ResText(txt::kTransferEnding));
        wait.show();
        wait.SetText(waitText);
        try {
            result = operation(wait);
        } catch (const std::exception& e) {
            result = MeterResult{false, AskOutcome::Answered, {e.what()}};
        }
        // A stop that came after the exchange's last word still counts as the user's.
        if (!result.ok && wait.Cancelled()) result.outcome = AskOutcome::Cancelled;
        wait.Unload();
    }
    for (const QPointer<QTimer>& t : paused)
        if (t) t->start();
    if (caller) caller->unsetCursor();
    frame.SetMousePointer(pointer::kDefault);
    m_running = false;
    const MeterMessage message = verdict ? verdict(result) : FailureMessage(result, 0);
    if (!message.text.empty()) {
        if (message.kind == MsgKind::Warning) m_reporter.Warning(message.text);
        else if (message.kind == MsgKind::Information) m_reporter.Inform(MsgKind::Information, 1054, message.text);
        else m_reporter.Error(message.text);
    }
    return result;
}

}  // namespace kelvra
