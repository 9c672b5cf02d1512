#pragma once
// Message boxes of the windows: QMessageBox with the title from the string table, the icon of
// the kind and German button texts.
#include "core/Reporter.h"

class QWidget;

namespace kelvra {

class QtReporter : public Reporter {
public:
    explicit QtReporter(QWidget* parent = nullptr) : m_parent(parent) {}
    void SetParent(QWidget* parent) { m_parent = parent; }
    MsgAnswer Ask(MsgKind kind, int titleId, const std::string& text, MsgButtons buttons) override;

private:
    QWidget* m_parent;
};

}  // namespace kelvra
