// The meter link's waits, against the virtual meter on pseudo-terminals:
//  - CPU used while the exchange waits 10 s on a silent meter (target: under 2 % of one core);
//  - time to find a meter at 1200 baud among 8 ports, 7 of them silent (target: under 7 s);
//  - time to find a returning meter where it was last time, 9600 and 1200 baud, 8 ports
//    (target: under 0.5 s; the full search takes seconds).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <ctime>
#include <functional>
#include <map>

#include "core/EventPump.h"
#include "core/Reporter.h"
#include "link/CCommunication.h"
#include "link/CSerialLink.h"
#include "platform/QtClock.h"
#include "platform/QtSerialPort.h"

namespace {

// The exchange's conversation-only operations, for timing one command by hand.
struct OpenLink : kelvra::CSerialLink {
    using kelvra::CSerialLink::CSerialLink;
    using kelvra::CSerialLink::COMChangeAnswerTime;
    using kelvra::CSerialLink::COMContinue;
    using kelvra::CSerialLink::COMInit;
    using kelvra::CSerialLink::COMSendAndReceive;
};

using namespace kelvra;

const QString kSim = QStringLiteral(KELVRA_BIN_DIR "/kelvra-metersim");

// Starts the virtual meter and returns its device paths (meter first).
QStringList StartSim(QProcess& p, const QStringList& args, int lines)
{
    p.start(kSim, args);
    QByteArray out;
    while (out.count('\n') < lines && p.waitForReadyRead(5000)) out += p.readAllStandardOutput();
    return QString::fromUtf8(out).split('\n', Qt::SkipEmptyParts);
}

// The port bindings of the virtual meter's paths (meter first): the meter is port 5 of 8 (a path
// that is missing binds nothing).
std::function<std::string(int16_t)> MeterOnPort5Of8(const QStringList& paths)
{
    std::map<int16_t, std::string> bound;
    for (int n = 1, i = 1; n <= 8; ++n) bound[static_cast<int16_t>(n)] = (n == 5 ? paths.value(0) : paths.value(i++)).toStdString();
    return [bound](int16_t n) { return bound.count(n) ? bound.at(n) : std::string(); };
}

// Processor time of this process (std::clock counts it on Linux and macOS).
double CpuSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

void BM_SilentWaitCpu(benchmark::State& state)
{
    QProcess sim;
    const QStringList paths = StartSim(sim, {"--fault", "*=silent"}, 1);
    if (paths.isEmpty()) {
        state.SkipWithError("the virtual meter did not start");
        return;
    }
    QtSerialPortProvider ports([&](int16_t n) { return n == 1 ? paths[0].toStdString() : std::string(); });
    QtEventPump pump;
    QtClock clock;
    RecordingReporter reporter;
    OpenLink link(ports, pump, clock, reporter);
    link.COMInit(1, "4800", 10);
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        const double c0 = CpuSeconds();
        const int64_t t0 = clock.NowMs();
        std::string answer;
        // Silence makes COMSendAndReceive wait twice (the repetition): 20 s in all.
        link.COMContinue();
        link.COMChangeAnswerTime(10);
        benchmark::DoNotOptimize(link.COMSendAndReceive("U.400\r\n", answer));
        cpu += CpuSeconds() - c0;
        wall += static_cast<double>(clock.NowMs() - t0) / 1000.0;
    }
    state.counters["wall_s"] = wall;
    state.counters["cpu_percent_of_one_core"] = 100.0 * cpu / wall;
    sim.terminate();
    sim.waitForFinished();
}
BENCHMARK(BM_SilentWaitCpu)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The virtual meter at `baud` on port 5 of 8 (the others silent), and the link on those ports.
struct EightPorts {
    explicit EightPorts(const QString& baud)
        : paths(StartSim(sim, {"--baud", baud, "--silent-ports", "7"}, 8)),
          ports(MeterOnPort5Of8(paths)),
          link(ports, pump, clock, reporter),
          communication(link)
    {
    }
    ~EightPorts()
    {
        sim.terminate();
        sim.waitForFinished();
    }
    bool Started() const { return paths.size() >= 8; }

    QProcess sim;
    QStringList paths;
    QtSerialPortProvider ports;
    QtEventPump pump;
    QtClock clock;
    RecordingReporter reporter;
    CSerialLink link;
    CCommunication communication;
};

void BM_ScanAt1200Among8Ports(benchmark::State& state)
{
    EightPorts rig("1200");
    if (!rig.Started()) {
        state.SkipWithError("the virtual meter did not start");
        return;
    }
    for (auto _ : state) {
        if (!rig.communication.Scan() || rig.communication.COMPort() != 5) state.SkipWithError("the meter was not found");
    }
}
BENCHMARK(BM_ScanAt1200Among8Ports)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The search of the next start: the meter is where it was (port 5 of 8, the others silent).
void BM_ReturningMeter(benchmark::State& state)
{
    const std::string baud = std::to_string(state.range(0));
    EightPorts rig(QString::fromStdString(baud));
    if (!rig.Started()) {
        state.SkipWithError("the virtual meter did not start");
        return;
    }
    for (auto _ : state) {
        rig.communication.RememberPlace(5, baud);
        if (!rig.communication.Scan() || rig.communication.COMPort() != 5) state.SkipWithError("the meter was not found");
    }
}
BENCHMARK(BM_ReturningMeter)->Arg(9600)->Arg(1200)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (!QFileInfo::exists(kSim)) {
        std::fprintf(stderr, "bench_link needs the virtual meter (%s)\n", qPrintable(kSim));
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
