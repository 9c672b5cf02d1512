#pragma once
// Error texts held back while an operation runs, so that they reach the user with the operation's
// result, under the window's own message, in one box. Operations that call operations nest their
// scopes; the same text (a repetition's, or several slots') is kept once.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace kelvra {

class ErrorCollection {
public:
    // Keeps `text` while a scope is open; false when it is to be shown now.
    bool Keep(const std::string& text)
    {
        if (m_depth == 0) return false;
        if (std::find(m_texts.begin(), m_texts.end(), text) == m_texts.end()) m_texts.push_back(text);
        return true;
    }
    void Begin()
    {
        if (m_depth++ == 0) m_texts.clear();
    }
    // Ends a scope; the texts nobody took when the outermost one ends.
    std::vector<std::string> End()
    {
        if (m_depth > 0 && --m_depth > 0) return {};
        return Take();
    }
    std::vector<std::string> Take() { return std::exchange(m_texts, {}); }

private:
    int m_depth = 0;
    std::vector<std::string> m_texts;
};

}  // namespace kelvra
