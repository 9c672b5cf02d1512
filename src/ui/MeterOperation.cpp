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

bool MeterOperationRunner::Run(QWidget* owner, const std::string& waitText, const MeterOperation& operation,
                               QWidget* caller)
{
    if (m_running) return false;
    m_running = true;
    // The caller's timers (a refresh of a file list) do not fire into the conversation.
    QList<QPointer<QTimer>> paused;
    if (caller)
        for (QTimer* t : caller->findChildren<QTimer*>())
            if (t->isActive()) {
                t->stop();
                paused << t;
            }
    {
        frmWait wait(owner, m_settings, [this] {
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
        m_link.CollectErrors(true);
        operation(wait);
        m_link.CollectErrors(false);
        wait.Unload();
        // What the operation did not take into its own message is still said, in one box.
        const std::vector<std::string> errors = m_link.TakeErrors();
        if (!errors.empty()) m_reporter.Error(JoinLines(errors));
    }
    for (const QPointer<QTimer>& t : paused)
        if (t) t->start();
    m_running = false;
    return true;
}

}  // namespace kelvra
