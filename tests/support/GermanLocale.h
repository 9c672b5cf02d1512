#pragma once
// The German locale of the C library ("," as the decimal point), as a program started in a German
// environment gets it. A test that needs it and cannot have it says so as a skip, never passes
// in "C" unnoticed.
#include <clocale>
#include <string>

namespace kelvra::test {

inline constexpr const char* kGermanLocale = "de_DE.UTF-8";
inline constexpr const char* kNoGermanLocale =
    "the locale de_DE.UTF-8 is not installed here (scripts/deps.sh generates it)";

// Whether the C library can switch to the German locale.
inline bool GermanLocaleInstalled()
{
    const std::string before = std::setlocale(LC_ALL, nullptr);
    const bool ok = std::setlocale(LC_ALL, kGermanLocale) != nullptr;
    std::setlocale(LC_ALL, before.c_str());
    return ok;
}

// Switches the C library to German for its lifetime; Ok() is false when the locale is missing.
class GermanCLocale {
public:
    GermanCLocale() : m_before(std::setlocale(LC_ALL, nullptr)), m_ok(std::setlocale(LC_ALL, kGermanLocale) != nullptr) {}
    ~GermanCLocale() { std::setlocale(LC_ALL, m_before.c_str()); }
    GermanCLocale(const GermanCLocale&) = delete;
    GermanCLocale& operator=(const GermanCLocale&) = delete;
    bool Ok() const { return m_ok; }

private:
    std::string m_before;
    bool m_ok;
};

}  // namespace kelvra::test
