// The program transfer against the virtual meter at line speed: Update of 100 programs at 9600
// baud with --pace. Printed beside the measured time is what the bytes need on the line at 10
// bits a character, plus the meter's own delay (none here): for the answers alone, which is what
// the paced virtual meter holds back (the commands reach it at once over the pseudo-terminal),
// and for both directions, as on a real line. Target: no more than 5 % over.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>

#include "settings/CConfig.h"
#include "core/CodePage.h"
#include "core/EventPump.h"
#include "core/Reporter.h"
#include "link/CCommunication.h"
#include "link/CDevice.h"
#include "link/CSerialLink.h"
#include "platform/QtClock.h"
#include "platform/QtSerialPort.h"
#include "programs/CUsrDefProg.h"

namespace {

using namespace kelvra;

const QString kMeter = QStringLiteral(KELVRA_BIN_DIR "/kelvra-metersim");

// The bytes of the whole transfer, both directions: for each conversation "U.400" and its bare
// terminator, then the list and every record as the meter sends them (rebuilt from the cache,
// on the line in Windows-1252).
// `answersOnly`: without the commands, which the virtual meter receives at once.
size_t TransferBytes(const CUsrDefProg& programs, bool answersOnly = false)
{
    const size_t greeting = (answersOnly ? 0 : 7) + 6;
    std::vector<std::string> numbers(100);
    int16_t count = 0;
    programs.ListMeter(numbers, count);
    size_t bytes = greeting + (answersOnly ? 0 : 7) + 2 + 6;  // "U.512", its answer's lead-in and terminator
    for (int16_t i = 0; i < count; ++i) {
        UserProgram p;
        programs.GetProgramMeter(p, numbers[i]);
        bytes += Utf8ToCp1252(numbers[i]).size() + (i ? 2 : 0);
        bytes += greeting + (answersOnly ? 0 : Utf8ToCp1252("U.513#1," + numbers[i] + "\r\n").size());
        size_t record = 2 + 6 + 14 + 2;  // lead-in, terminator, the separators and the seventh field
        for (size_t e : prog::kMeterElements) record += Utf8ToCp1252(p[e]).size();
        bytes += record;
    }
    return bytes;
}

struct NoFolders : SpecialFolders {
    std::string Documents() override { return ""; }
    std::string AppData() override { return ""; }
};

struct NoTrash : Trash {
    bool MoveToTrash(const std::string&) override { return false; }
};

void BM_UpdateOf100ProgramsAt9600Paced(benchmark::State& state)
{
    QProcess meter;
    meter.start(kMeter, {"--programs", "100", "--baud", "9600", "--pace"});
    QByteArray path;
    while (!path.endsWith('\n') && meter.waitForReadyRead(5000)) path += meter.readAllStandardOutput();
    if (path.trimmed().isEmpty()) {
        state.SkipWithError("the virtual meter did not start");
        return;
    }
    const std::string meterDevice = path.trimmed().toStdString();
    QtSerialPortProvider ports([&meterDevice](int16_t n) { return n == 1 ? meterDevice : std::string(); });
    QtEventPump pump;
    QtClock clock;
    RecordingReporter reporter;
    CSerialLink link(ports, pump, clock, reporter);
    CCommunication communication(link);
    communication.UseKnownPort(1, "9600");
    CDevice device(communication, link, reporter);
    device.SetOnline(true);
    NoFolders folders;
    NoTrash trash;
    CConfig config(folders, reporter);
    CUsrDefProg programs(communication, link, device, config, reporter, trash, pump);
    double measured = 0, onTheLine = 0, answers = 0;
    for (auto _ : state) {
        const int64_t t0 = clock.NowMs();
        if (!programs.Update() || programs.CachedCount() != 100) state.SkipWithError("the programs were not read");
        measured += static_cast<double>(clock.NowMs() - t0) / 1000.0;
        onTheLine += static_cast<double>(TransferBytes(programs)) * 10.0 / 9600.0;
        answers += static_cast<double>(TransferBytes(programs, true)) * 10.0 / 9600.0;
    }
    state.counters["measured_s"] = measured;
    state.counters["line_time_s"] = onTheLine;
    state.counters["over_line_time_percent"] = 100.0 * (measured - onTheLine) / onTheLine;
    state.counters["answers_line_time_s"] = answers;
    state.counters["over_answers_line_time_percent"] = 100.0 * (measured - answers) / answers;
    meter.terminate();
    meter.waitForFinished();
}
BENCHMARK(BM_UpdateOf100ProgramsAt9600Paced)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (!QFileInfo::exists(kMeter)) {
        std::fprintf(stderr, "bench_programs_link needs the virtual meter (%s)\n", qPrintable(kMeter));
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
