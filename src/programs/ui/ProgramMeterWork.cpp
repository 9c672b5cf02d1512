/*
 * Runs one meter operation through the main frame's runner and builds the message for its result.
 * A failure gets the operation's text, then wording chosen by the Failure kind, then the result's
 * reasons. How a user's stop is treated depends on the kind.
 */
#include "programs/ui/ProgramMeterWork.h"

#include <QWidget>
#include <string>
#include <vector>

#include "core/Reporter.h"
#include "core/StringTable.h"
#include "programs/CUsrDefProg.h"
#include "ui/MainFrame.h"

namespace kelvra {

std::optional<MeterResult> ProgramMeterWork::Run(const std::function<MeterResult()>& work, Failure kind,
                                                 int failureText, int waitText)
{
    const CUsrDefProg& programs = m_services.usrDefProg;
    return m_frame.RunMeterOperation(
        ResText(waitText), [&](frmWait&) { return work(); },
        [&](const MeterResult& r) -> MeterMessage {
            if (r.ok) return FailureMessage(r, 0);
            // This is read inside the message callback, after the work has run.
            const bool unknown = programs.LastChange() == ChangeOutcome::Unknown;
            std::vector<std::string> lines;
            MsgKind box = MsgKind::Error;
            switch (kind) {
            case Failure::Always: lines = {ResText(failureText)}; break;
            case Failure::UnlessStopped:
                // An empty message: a reading the user stopped gets no box.
                if (r.Stopped()) return {};
                lines = {ResText(failureText)};
                break;
            case Failure::StoreReadBack:
                // For this kind a stop ends like a reading; any other failure falls through to the
                // Store wording.
                if (r.Stopped()) return {};
                [[fallthrough]];
            case Failure::Store:
                // After the user's stop the meter may have stored the program all the same.
                if (r.Stopped()) {
                    lines = {ResText(txt::kStoreStopped)};
                    box = MsgKind::Warning;
                    break;
                }
                lines = {ResText(failureText)};
                // This line is added only when the meter could not be read afterwards; after the
                // user's stop the warning above is used instead.
                if (unknown) lines.push_back(ResText(txt::kStoreUnknown));
                break;
            case Failure::Delete:
                lines = {ResText(failureText)};
                // After the user's stop, a delete gets only its failure text and the reasons,
                // without the unknown-outcome line.
                if (!r.Stopped() && unknown) lines.push_back(ResText(txt::kDeleteUnknown));
                break;
            }
            // The reasons follow the explanatory lines in every kind that builds a box.
            lines.insert(lines.end(), r.reasons.begin(), r.reasons.end());
            return {box, JoinLines(lines)};
        },
        &m_window);
}

}  // namespace kelvra
