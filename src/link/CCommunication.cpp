#include "link/CCommunication.h"

namespace kelvra {

bool CCommunication::Scan()
{
    if (m_link.COMScanPorts(m_intCOMPort, m_strBaudrate)) return true;
    // A search the user stopped is not started again behind his back.
    if (m_link.ScanWasStopped()) return false;
    return m_link.COMScanPorts(m_intCOMPort, m_strBaudrate);
}

}  // namespace kelvra
