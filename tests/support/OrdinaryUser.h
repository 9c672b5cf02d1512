#pragma once
// Tests of write-protected files run as root on some machines, and root writes whatever the
// permissions say.
#include <QtGlobal>
#include <pwd.h>
#include <unistd.h>

namespace kelvra::test {

// Root may write whatever the permissions say: while it lives, this takes the rights of an
// ordinary account, so a write-protected file or folder is one for the archive too.
class AsOrdinaryUser {
public:
    AsOrdinaryUser()
    {
        if (::geteuid() != 0) return;
        const passwd* pw = ::getpwnam("nobody");
        m_switched = pw && ::setegid(pw->pw_gid) == 0 && ::seteuid(pw->pw_uid) == 0;
    }
    ~AsOrdinaryUser()
    {
        if (!m_switched) return;
        if (::seteuid(0) != 0 || ::setegid(0) != 0) qFatal("cannot take the root rights back");
    }
    bool Ok() const { return ::geteuid() != 0; }

private:
    bool m_switched = false;
};

}  // namespace kelvra::test
