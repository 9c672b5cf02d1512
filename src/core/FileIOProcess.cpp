// Whether a process still runs: the one question FileIO asks the system about other processes,
// to tell what a killed writer left from what a running one is writing.
#include "core/FileIO.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <sys/types.h>
#endif

namespace kelvra {

bool ProcessRuns(unsigned long processId)
{
#ifdef _WIN32
    HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, static_cast<DWORD>(processId));
    // No process of that id: the system says the id is not valid. Any other refusal (a process of
    // another user) means it runs.
    if (!process) return ::GetLastError() != ERROR_INVALID_PARAMETER;
    const bool runs = ::WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    ::CloseHandle(process);
    return runs;
#else
    if (processId == 0 || processId > static_cast<unsigned long>(INT32_MAX)) return true;
    // Signal 0 only asks; EPERM is a process of another user, which runs.
    return ::kill(static_cast<pid_t>(processId), 0) == 0 || errno != ESRCH;
#endif
}

}  // namespace kelvra
