// Reaching an archive server that does not answer leaves the windows running: the archive
// window waits out the connect time-out while the program's timers keep firing, then says once
// that the server cannot be reached.
#include <QTest>
#include <QTimer>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "app/WindowServices.h"
#include "archive/ui/frmArchive.h"
#include "support/TestEnvironment.h"

using namespace kelvra;

class ArchiveReachTest : public QObject {
    Q_OBJECT

private slots:
    void theWindowsRunWhileAServerDoesNotAnswer()
    {
        // A port that takes connections into its backlog and never answers them.
        const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
        QVERIFY(listener >= 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        QVERIFY(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0);
        QVERIFY(::listen(listener, 4) == 0);
        QVERIFY(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0);
        const QString port = QString::number(ntohs(address.sin_port));

        test::TestEnvironment t("[General]\r\nOnlyNebo650=False\r\n[Archive]\r\nEngine=PostgreSQL\r\nHost=127.0.0.1\r\nPort=" +
                                port + "\r\nDatabase=kelvra\r\nUser=kelvra\r\n");
        Services services(t.env);
        frmArchive window(ForArchive(services), nullptr);
        int ticks = 0;
        QTimer timer;
        connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
        timer.start(50);
        QVERIFY(!window.Open());
        timer.stop();
        ::close(listener);
        QVERIFY2(ticks > 0, "the event loop stood still while the server was being reached");
        QCOMPARE(t.reporter.boxes.size(), size_t(1));
        const std::string& said = t.reporter.boxes[0].text;
        QVERIFY2(said.find("127.0.0.1:" + port.toStdString()) != std::string::npos, said.c_str());
        QVERIFY2(said.find("nicht erreichbar") != std::string::npos, said.c_str());
    }
};

QTEST_MAIN(ArchiveReachTest)
#include "ArchiveReachTest.moc"
