#include "programs/ui/ProgramMeterWork.h"

#include <QWidget>
#include <utility>

#include "link/CDevice.h"
#include "link/CSerialLink.h"
#include "programs/CMath.h"
#include "programs/CUsrDefProg.h"
#include "settings/CLogin.h"
#include "settings/Settings.h"
#include "ui/Dialogs.h"
#include "ui/MainFrame.h"
#include "core/Reporter.h"
#include "core/StringTable.h"

namespace kelvra {

bool ProgramMeterWork::Run(const std::function<bool()>& work, int waitText)
{
    m_frame.SetMousePointer(pointer::kHourglass);
    m_window.setCursor(Qt::WaitCursor);
    m_stopped = false;
    m_reasons.clear();
    bool succeeded = false;
    CUsrDefProg& programs = m_services.usrDefProg;
    const bool ran = m_frame.RunMeterOperation(ResText(waitText), [&](frmWait& wait) {
        struct Collecting {
            CUsrDefProg& programs;
            explicit Collecting(CUsrDefProg& p) : programs(p) { programs.CollectErrors(true); }
            ~Collecting() { programs.CollectErrors(false); }
        } collecting(programs);
        succeeded = work();
        m_stopped = wait.Cancelled();
        // Why it failed goes into the window's own box, not into one of the wait window's.
        m_reasons = m_services.link.TakeErrors();
        for (std::string& reason : programs.TakeErrors()) m_reasons.push_back(std::move(reason));
    }, &m_window);
    m_window.unsetCursor();
    m_frame.SetMousePointer(pointer::kDefault);
    if (ran && succeeded && !m_reasons.empty()) Say(true, JoinLines(std::exchange(m_reasons, {})));
    return ran;
}

void ProgramMeterWork::Say(bool error, std::string text)
{
    for (const std::string& reason : std::exchange(m_reasons, {})) text += "\r\n" + reason;
    if (error) m_services.reporter.Error(text);
    else m_services.reporter.Warning(text);
}

void ProgramMeterWork::ReportFailure(int text) { Say(true, ResText(text)); }

void ProgramMeterWork::ReportStoreFailure(int failureText)
{
    // After the user's stop the meter may have stored the program all the same.
    if (m_stopped) return Say(false, ResText(txt::kStoreStopped));
    std::string text = ResText(failureText);
    if (m_services.usrDefProg.LastChange() == ChangeOutcome::Unknown) text += "\r\n" + ResText(txt::kStoreUnknown);
    Say(true, text);
}

void ProgramMeterWork::ReportDeleteFailure(int failureText)
{
    std::string text = ResText(failureText);
    if (!m_stopped && m_services.usrDefProg.LastChange() == ChangeOutcome::Unknown)
        text += "\r\n" + ResText(txt::kDeleteUnknown);
    Say(true, text);
}

void ProgramMeterWork::ReportReadFailure()
{
    if (!m_stopped) ReportFailure(1150);
    else m_reasons.clear();
}

}  // namespace kelvra
