#include "programs/ui/ProgramMeterWork.h"

#include <QWidget>

#include "app/ui/Dialogs.h"
#include "app/ui/MainFrame.h"
#include "core/Reporter.h"
#include "core/StringTable.h"

namespace kelvra {

bool ProgramMeterWork::Run(const std::function<void()>& work, int waitText)
{
    m_frame.SetMousePointer(pointer::kHourglass);
    m_window.setCursor(Qt::WaitCursor);
    m_stopped = false;
    const bool ran = m_frame.RunMeterOperation(ResText(waitText), [&](frmWait& wait) {
        work();
        m_stopped = wait.Cancelled();
    }, &m_window);
    m_window.unsetCursor();
    m_frame.SetMousePointer(pointer::kDefault);
    return ran;
}

void ProgramMeterWork::ReportStoreFailure(int failureText) const
{
    // After the user's stop the meter may have stored the program all the same.
    if (m_stopped) m_reporter.Warning(ResText(txt::kStoreStopped));
    else m_reporter.Error(ResText(failureText));
}

void ProgramMeterWork::ReportReadFailure() const
{
    if (!m_stopped) m_reporter.Error(ResText(1150));
}

}  // namespace kelvra
