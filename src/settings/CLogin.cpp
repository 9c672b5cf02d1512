/*
 * Normalises a login name before it is stored.
 */
#include "settings/CLogin.h"

#include "core/CodePage.h"

namespace kelvra {

void CLogin::SetUserName(const std::string& strUserName)
{
    if (strUserName.empty()) {
        m_strUserName = "---";
        return;
    }
    std::string name = Utf8Left(strUserName, static_cast<size_t>(UserNameMaxLen()));
    // ';' is ASCII, so replacing it never splits a UTF-8 character.
    for (char& c : name)
        if (c == ';') c = '.';
    m_strUserName = name;
}

}  // namespace kelvra
