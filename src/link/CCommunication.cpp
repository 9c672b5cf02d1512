#include "link/CCommunication.h"

namespace kelvra {

bool CCommunication::Scan()
{
    if (m_link.COMScanPorts(m_intCOMPort, m_strBaudrate)) return true;
    return m_link.COMScanPorts(m_intCOMPort, m_strBaudrate);
}

}  // namespace kelvra
