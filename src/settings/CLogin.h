#pragma once
// The outcome of the login: whether it was confirmed, whether to search for the meter, and the
// user's name (at most 15 characters; "---" for none).
#include <cstdint>
#include <string>

namespace kelvra {

class CLogin {
public:
    bool Successful() const { return m_fSuccessful; }
    void SetSuccessful(bool fSuccessful) { m_fSuccessful = fSuccessful; }
    bool SearchDevice() const { return m_fSearchDevice; }
    void SetSearchDevice(bool fSearchDevice) { m_fSearchDevice = fSearchDevice; }
    const std::string& UserName() const { return m_strUserName; }
    // "" becomes "---"; longer names are cut to UserNameMaxLen characters; ";" becomes ".",
    // since the name goes into semicolon-separated files.
    void SetUserName(const std::string& strUserName);
    static constexpr int16_t UserNameMaxLen() { return 15; }

private:
    bool m_fSuccessful = false;
    bool m_fSearchDevice = true;
    std::string m_strUserName;
};

}  // namespace kelvra
