#pragma once
// Error texts held back while a window's operation runs, so that the window can say them under its
// own message in one box. The same text (a repetition's, or several slots') is kept once.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace kelvra {

class ErrorCollection {
public:
    // Keeps `text` while collecting; false when it is to be shown now.
    bool Keep(const std::string& text)
    {
        if (!m_collecting) return false;
        if (std::find(m_texts.begin(), m_texts.end(), text) == m_texts.end()) m_texts.push_back(text);
        return true;
    }
    void Collect(bool collect)
    {
        m_collecting = collect;
        if (collect) m_texts.clear();
    }
    std::vector<std::string> Take() { return std::exchange(m_texts, {}); }

private:
    bool m_collecting = false;
    std::vector<std::string> m_texts;
};

}  // namespace kelvra
