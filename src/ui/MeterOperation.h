#pragma once
// Runs meter operations one at a time behind the wait window: the one piece of code that every
// window's meter operation goes through (by way of MainFrame::RunMeterOperation). It owns the
// hourglass and says what the operation came to in one box.
#include <functional>
#include <optional>
#include <string>

#include "ui/MainFrame.h"

class QWidget;

namespace kelvra {

class CSerialLink;
class InstallationSettings;
class Reporter;

class MeterOperationRunner {
public:
    // `stop` ends what runs besides the exchange when the user cancels (a program transfer).
    MeterOperationRunner(const InstallationSettings& settings, CSerialLink& link, Reporter& reporter,
                         std::function<void()> stop = {})
        : m_settings(settings), m_link(link), m_reporter(reporter), m_stop(std::move(stop))
    {
    }

    bool Running() const { return m_running; }
    // See MainFrame::RunMeterOperation; `frame` owns the wait window and shows the hourglass.
    std::optional<MeterResult> Run(MainFrame& frame, const std::string& waitText, const MeterOperation& operation,
                                   const MeterVerdict& verdict, QWidget* caller);

private:
    const InstallationSettings& m_settings;
    CSerialLink& m_link;
    Reporter& m_reporter;
    std::function<void()> m_stop;
    bool m_running = false;
};

}  // namespace kelvra
