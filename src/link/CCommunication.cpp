#include "link/CCommunication.h"

namespace kelvra {

bool CCommunication::Scan()
{
    if (m_rememberedPort > 0 && !m_rememberedBaudrate.empty()) {
        if (m_link.COMProbePort(m_rememberedPort, m_rememberedBaudrate)) {
            m_intCOMPort = m_rememberedPort;
            m_strBaudrate = m_rememberedBaudrate;
            return true;
        }
        if (m_link.ScanWasStopped()) return false;
    }
    if (m_link.COMScanPorts(m_intCOMPort, m_strBaudrate)) return true;
    // A search the user stopped is not started again behind his back.
    if (m_link.ScanWasStopped()) return false;
    return m_link.COMScanPorts(m_intCOMPort, m_strBaudrate);
}

}  // namespace kelvra
