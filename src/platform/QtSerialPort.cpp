#include "platform/QtSerialPort.h"

#include <cerrno>

#include "core/StringTable.h"

#include <QCoreApplication>
#include <QFile>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

#include "core/PortNames.h"

#include <QSerialPortInfo>

#if !defined(Q_OS_WIN)
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kelvra {

namespace {

PortSystem ThisSystem()
{
#if defined(Q_OS_WIN)
    return PortSystem::Windows;
#elif defined(Q_OS_MACOS)
    return PortSystem::MacOS;
#else
    return PortSystem::Linux;
#endif
}

std::vector<std::string> MacDevices()
{
    std::vector<std::string> devices;
#if defined(Q_OS_MACOS)
    for (const QString& name : QDir("/dev").entryList({"cu.*"}, QDir::System))
        devices.push_back(("/dev/" + name).toStdString());
#endif
    return devices;
}

// Whether this user may read and write the device: then a refused open means that another
// program holds it (the system reports both as a permission error).
bool UserMayUse(const std::string& device)
{
#if defined(Q_OS_WIN)
    (void)device;
    return true;  // Windows says "access denied" for a port another program holds
#else
    return !device.empty() && ::access(QFile::encodeName(QString::fromStdString(device)).constData(), R_OK | W_OK) == 0;
#endif
}

#if !defined(Q_OS_WIN)
// Whether another program holds the open port through flock(2), as many serial tools do: then
// the port is busy even though the system let it be opened.
bool HeldByFlock(int handle)
{
    if (handle < 0) return false;
    if (::flock(handle, LOCK_EX | LOCK_NB) == 0) return false;  // kept until the port is closed
    return errno == EWOULDBLOCK;
}

// The name of the account this program runs as, for the commands a message suggests.
std::string ThisUser()
{
    const struct passwd* user = ::getpwuid(::geteuid());
    return user && user->pw_name ? user->pw_name : std::to_string(::geteuid());
}

// A udev rule that gives the device to the group "dialout": by the USB vendor and product where
// the device is a USB one, else by its kernel name.
std::string UdevRule(const QString& device)
{
    const QString target = QFileInfo(device).canonicalFilePath();
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        if (QFileInfo(info.systemLocation()).canonicalFilePath() != target || !info.hasVendorIdentifier()) continue;
        return QString("SUBSYSTEM==\"tty\", ATTRS{idVendor}==\"%1\", ATTRS{idProduct}==\"%2\", GROUP=\"dialout\", MODE=\"0660\"")
            .arg(info.vendorIdentifier(), 4, 16, QChar('0'))
            .arg(info.productIdentifier(), 4, 16, QChar('0'))
            .toStdString();
    }
    return QString("KERNEL==\"%1\", GROUP=\"dialout\", MODE=\"0660\"").arg(QFileInfo(target).fileName()).toStdString();
}
#endif

// The system's reason in German where it is one a user can act on; its own words otherwise.
std::string Reason(const QSerialPort& port, const std::string& device)
{
    switch (port.error()) {
    case QSerialPort::DeviceNotFoundError: return ResText(txt::kReasonNoDevice);
    case QSerialPort::PermissionError:
        return ResText(UserMayUse(device) ? txt::kReasonBusy : txt::kReasonNoPermission);
    case QSerialPort::OpenError: return ResText(txt::kReasonBusy);
    case QSerialPort::ResourceError: return ResText(txt::kReasonDeviceGone);
    case QSerialPort::UnsupportedOperationError: return ResText(txt::kReasonUnsupported);
    default: return port.errorString().toStdString();
    }
}

// "COM 1 (/dev/ttyUSB0)": the port as the status bar names it, and the device behind it.
std::string Describe(const QSerialPort& port, int16_t number, const std::string& device)
{
    return ResFormat(txt::kPortCannotOpen, {PortText(number) + " (" + device + ")", Reason(port, device)});
}

}  // namespace

QtSerialPort::QtSerialPort(std::function<std::string(int16_t)> deviceOf) : m_deviceOf(std::move(deviceOf))
{
    // A device that goes away (cable pulled, adapter unplugged, the far end of a pseudo-terminal
    // closed) shows as a resource or read error that repeats for as long as the port is open:
    // the port counts as lost and is closed once the signal has returned.
    QObject::connect(&m_port, &QSerialPort::errorOccurred, &m_port, [this](QSerialPort::SerialPortError error) {
        if (error != QSerialPort::ResourceError && error != QSerialPort::ReadError) return;
        if (m_lost) return;
        m_lost = true;
        QMetaObject::invokeMethod(&m_port, [this] {
            if (m_lost && m_port.isOpen()) m_port.close();
        }, Qt::QueuedConnection);
    });
}

bool QtSerialPort::Open(int16_t portNumber, std::string& error)
{
    m_portNumber = portNumber;
    m_lost = false;
    const std::string device = m_deviceOf(portNumber);
    if (device.empty()) {
        error = ResFormat(txt::kPortMissing, {PortText(portNumber)});
        return false;
    }
    m_port.setPortName(QString::fromStdString(device));
    if (!m_port.open(QIODevice::ReadWrite)) {
        error = Describe(m_port, portNumber, device);
        return false;
    }
#if !defined(Q_OS_WIN)
    if (HeldByFlock(static_cast<int>(m_port.handle()))) {
        m_port.close();
        error = ResFormat(txt::kPortCannotOpen, {PortText(portNumber) + " (" + device + ")", ResText(txt::kReasonBusy)});
        return false;
    }
#endif
    return true;
}

void QtSerialPort::Close()
{
    if (m_port.isOpen()) m_port.close();
    m_lost = false;
}

bool QtSerialPort::Configure(int32_t baud, std::string& error)
{
    const bool ok = m_port.setFlowControl(QSerialPort::HardwareControl) && m_port.setBaudRate(baud) &&
                    m_port.setParity(QSerialPort::NoParity) && m_port.setDataBits(QSerialPort::Data8) &&
                    m_port.setStopBits(QSerialPort::OneStop);
    if (!ok) error = Describe(m_port, m_portNumber, m_port.portName().toStdString());
    return ok;
}

void QtSerialPort::DiscardOutput()
{
    if (m_port.isOpen()) m_port.clear(QSerialPort::Output);
}

void QtSerialPort::DiscardInput()
{
    if (m_port.isOpen()) m_port.clear(QSerialPort::Input);
}

bool QtSerialPort::Write(std::string_view bytes, std::string& error)
{
    if (m_lost) {
        error = ResFormat(txt::kPortLost, {PortText(m_portNumber)});
        return false;
    }
    if (!m_port.isOpen()) {
        error = ResFormat(txt::kPortNotOpen, {PortText(m_portNumber)});
        return false;
    }
    if (m_port.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size())) {
        error = Describe(m_port, m_portNumber, m_port.portName().toStdString());
        return false;
    }
    m_port.flush();
    return true;
}

std::string QtSerialPort::ReadAll()
{
    if (!m_port.isOpen()) return "";
    const QByteArray data = m_port.readAll();
    return std::string(data.constData(), static_cast<size_t>(data.size()));
}

std::string QtSerialPortProvider::DeviceOf(int16_t portNumber)
{
    return PortDevice(portNumber, ThisSystem(), m_binding(portNumber), ThisSystem() == PortSystem::MacOS ? MacDevices() : std::vector<std::string>{});
}

std::unique_ptr<SerialPort> QtSerialPortProvider::CreatePort()
{
    return std::make_unique<QtSerialPort>([this](int16_t n) { return DeviceOf(n); });
}

bool QtSerialPortProvider::COMPortExists(int16_t portNumber)
{
    const std::string device = DeviceOf(portNumber);
    if (device.empty()) return false;
#if !defined(Q_OS_WIN)
    // Most numbers stand for devices that are not there; no need to ask the driver about them.
    if (!QFileInfo::exists(QString::fromStdString(device))) return false;
#endif
    QSerialPort probe(QString::fromStdString(device));
    if (!probe.open(QIODevice::ReadWrite)) return false;
    probe.close();
    return true;
}

PortCheck QtSerialPortProvider::CheckPort(int16_t portNumber)
{
    PortCheck c;
    c.device = DeviceOf(portNumber);
    if (c.device.empty()) return c;
    const QString device = QString::fromStdString(c.device);
#if !defined(Q_OS_WIN)
    if (!QFileInfo::exists(device)) {
        // A device the settings name is news when it is gone; the fixed numbering's are not.
        c.state = m_binding(portNumber).empty() ? PortCheck::NoDevice : PortCheck::Missing;
        if (c.state == PortCheck::NoDevice) c.device.clear();
        return c;
    }
#endif
    QSerialPort probe(device);
    if (probe.open(QIODevice::ReadWrite)) {
#if !defined(Q_OS_WIN)
        const bool held = HeldByFlock(static_cast<int>(probe.handle()));
#else
        const bool held = false;
#endif
        probe.close();
        c.state = held ? PortCheck::Busy : PortCheck::Usable;
        return c;
    }
#if defined(Q_OS_WIN)
    // Windows says "access denied" for a port another program holds.
    if (probe.error() == QSerialPort::DeviceNotFoundError) {
        c.state = PortCheck::NoDevice;
        c.device.clear();
    } else {
        c.state = PortCheck::Busy;
    }
#else
    const QByteArray path = QFile::encodeName(device);
    struct stat info {};
    if (::access(path.constData(), R_OK | W_OK) != 0 && ::stat(path.constData(), &info) == 0) {
        c.state = PortCheck::NoPermission;
        // Membership of the device's group helps only where the group may read and write it.
        const struct group* owner = ::getgrgid(info.st_gid);
        if ((info.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP))
            c.detail = owner ? owner->gr_name : std::to_string(info.st_gid);
        // What the user can do: join the group, or, where only the owner may use the device, a
        // udev rule that gives it to a group first.
        c.hint = c.detail.empty() ? ResFormat(txt::kHintUdevRule, {UdevRule(device), ThisUser()})
                                  : ResFormat(txt::kHintJoinGroup, {c.detail, ThisUser()});
    } else if (probe.error() == QSerialPort::PermissionError || probe.error() == QSerialPort::OpenError ||
               probe.error() == QSerialPort::NoError) {
        c.state = PortCheck::Busy;  // readable and writable for this user: someone else holds it
    } else {
        c.state = PortCheck::Unusable;
        c.detail = probe.errorString().toStdString();
    }
#endif
    return c;
}

void QtEventPump::ProcessEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void QtEventPump::ProcessRepaints() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

void QtEventPump::WaitForData(const std::vector<SerialPort*>& ports, int maxMs)
{
    std::vector<QSerialPort*> qports;
    for (SerialPort* p : ports)
        if (auto* q = dynamic_cast<QtSerialPort*>(p)) qports.push_back(&q->Port());
    ProcessEvents();
    // A wake that came while no loop was running (a Cancel handled just now) ends this wait.
    if (m_wakePending) {
        m_wakePending = false;
        return;
    }
    for (QSerialPort* q : qports)
        if (q->bytesAvailable() > 0) return;
    if (maxMs <= 0) return;

    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    std::vector<QMetaObject::Connection> connections;
    for (QSerialPort* q : qports) {
        connections.push_back(QObject::connect(q, &QIODevice::readyRead, &loop, &QEventLoop::quit));
        connections.push_back(QObject::connect(q, &QSerialPort::errorOccurred, &loop, &QEventLoop::quit));
    }
    m_loops.push_back(&loop);
    timer.start(maxMs);
    loop.exec();
    m_loops.pop_back();
    for (const auto& c : connections) QObject::disconnect(c);
}

void QtEventPump::Wake()
{
    if (m_loops.empty()) m_wakePending = true;
    for (QEventLoop* loop : m_loops) loop->quit();
}

}  // namespace kelvra
