#pragma once
// Runs meter conversations one at a time behind the wait window: the one piece of code that
// every window's meter operation goes through (by way of MainFrame::RunMeterOperation).
#include <functional>
#include <string>

#include "app/ui/MainFrame.h"

class QWidget;

namespace kelvra {

struct Services;

class MeterOperationRunner {
public:
    explicit MeterOperationRunner(Services& services) : m_services(services) {}

    bool Running() const { return m_running; }
    // See MainFrame::RunMeterOperation; `owner` owns the wait window.
    bool Run(QWidget* owner, const std::string& waitText, const MeterOperation& operation, QWidget* caller);

private:
    Services& m_services;
    bool m_running = false;
};

}  // namespace kelvra
