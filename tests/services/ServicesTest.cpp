// The composition root: it holds no null service, and the data set's writers see the meter the
// window sees.
#include "services/Services.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>

#include "core/CodePage.h"
#include "measure/CMeasVal.h"
#include "support/ScriptedServices.h"
#include "support/TempDir.h"

namespace kelvra {
namespace {

// Each entry in the table breaks one part of an otherwise complete scripted environment, and
// construction must then throw invalid_argument. The first ten entries clear a member. The last
// two keep the factory set but make it return an empty pointer, so both the factory and what it
// makes are checked. The untouched environment at the end shows that the refusals come from the
// broken parts alone.
TEST(Services, AnEnvironmentThatLacksAPieceIsRefused)
{
    const std::function<void(Environment&)> lacks[] = {
        [](Environment& e) { e.reporter = nullptr; },
        [](Environment& e) { e.folders = nullptr; },
        [](Environment& e) { e.pump = nullptr; },
        [](Environment& e) { e.clock = nullptr; },
        [](Environment& e) { e.dateTimes = nullptr; },
        [](Environment& e) { e.trash = nullptr; },
        [](Environment& e) { e.printer = nullptr; },
        [](Environment& e) { e.makeUserStore = nullptr; },
        [](Environment& e) { e.makePorts = nullptr; },
        [](Environment& e) { e.makeDatabase = nullptr; },
        [](Environment& e) { e.makeUserStore = [](const std::string&) { return std::unique_ptr<UserSettingsStore>(); }; },
        [](Environment& e) { e.makePorts = [](PortBinding) { return std::unique_ptr<SerialPortProvider>(); }; },
    };
    for (size_t i = 0; i < std::size(lacks); ++i) {
        // A fresh environment for each case, so an earlier case's cleared member cannot carry over
        // into the next one.
        test::ScriptedEnvironment scripted;
        lacks[i](scripted.env);
        EXPECT_THROW(Services s(scripted.env), std::invalid_argument) << "case " << i;
    }
    test::ScriptedEnvironment complete;
    EXPECT_NO_THROW(Services s(complete.env));
}

// A text cell of the worksheet (BIFF2 LABEL) at a 1-based row and column.
std::string TextCell(int row, int col, const std::string& text)
{
    const std::string latin1 = Utf8ToCp1252(text);
    // The cell header holds a length byte of 8 plus the text's byte count, and the 1-based row and
    // column written zero-based. For example, header "NO" at row 8, column 1 gives length 10, row
    // byte 7 and column byte 0. The count is taken after the conversion to Windows-1252, so an
    // umlaut adds one byte, not two.
    std::string cell = {0x04, 0x00, static_cast<char>(8 + latin1.size()), 0x00, static_cast<char>(row - 1), 0x00,
                        static_cast<char>(col - 1), 0x00, 0x00, 0x00, 0x01, static_cast<char>(latin1.size())};
    return cell + latin1;
}

TEST(Services, ADataSetWithoutAMeterNameIsWrittenWithTheRecognisedMetersColumns)
{
    const struct {
        const char* meter;  // recognised and online; "" for none
        const char* fileColumns;
    } cases[] = {
        {"Nebo 210 T", "NO;DATE;TIME;ID;VALUE;UNIT;VALID;FLAGS;CALDATE;CALTIME"},
        {"Nebo 650 IR", "NO;DATE;TIME;ID;VALUE;UNIT;VALID;FLAGS;CALDATE;CALTIME"},
        {"", "NO;DATE;TIME;ID;PROG;CIT;AR/BV;DIL;VALUE1;UNIT1;VALID1;VALUE2;UNIT2;VALID2"},
    };
    for (const auto& c : cases) {
        test::ScriptedEnvironment scripted;
        const std::string name = c.meter;
        // The scripted meter on port 1 answers the identification commands, and its name reply
        // (U.595) carries the case's meter name. Any other command gets the "?" reply.
        scripted.world.ports[1].meter = [name](const std::string& line) -> std::vector<test::Reply> {
            // Cuts the last two characters of the sent line before the command is compared.
            const std::string command = line.substr(0, line.size() - 2);
            const std::string ok = "\r\n!\r\n>";
            if (command == "U.400") return {{20, ok}};
            if (command == "U.597") return {{20, "\r\n2.50" + ok}};
            if (command == "U.595") return {{20, "\r\n" + name + ok}};
            if (command == "U.596") return {{20, "\r\nS7" + ok}};
            if (command == "U.592") return {{20, "\r\nV2.50" + ok}};
            return {{20, "\r\n?\r\n>"}};
        };
        Services s(scripted.env);
        // Only a named meter is connected, identified and set online. With "" the device stays
        // offline, so the default column set applies.
        if (!name.empty()) {
            s.communication.UseKnownPort(1, "4800");
            std::string recognised, serial;
            ASSERT_EQ(s.device.Identify(recognised, serial, MeterSearch::AnyKnownMeter).code, 0) << name;
            s.device.SetOnline(true);
        }
        // The data set below has an empty meter name, so the file, the printout and the sheet can
        // only agree with this configuration if they take the recognised meter's columns.
        const TableConfig shown = s.device.GetTableConfig("");  // what the window shows
        const MeasurementDataSet data{"", "S7", "Anna", DateTime{2024, 3, 7, 9, 5, 3},
                                      "\r\n1;07.03.24;09:01;A;0.5;NTU;OK;x;y;z\r\n!\r\n>"};

        const std::string file = s.measVal.FileText(data);
        // The column line follows an empty line in the file text.
        EXPECT_NE(file.find("\r\n\r\n" + std::string(c.fileColumns) + "\r\n"), std::string::npos) << name;

        ASSERT_TRUE(s.print.PrintMVals(data)) << name;
        // The printed caption line is the indent followed by every header with "; " after it, the
        // last header included.
        std::string captions = CPrint::kIndent;
        for (const std::string& h : shown.headers) captions += h + "; ";
        EXPECT_NE(std::find(scripted.printer.lines.begin(), scripted.printer.lines.end(), captions),
                  scripted.printer.lines.end())
            << name;

        test::TempDir dir;
        ASSERT_TRUE(s.exportExcel.SetMVals(data, dir.File("x.xls"))) << name;
        const std::string sheet = dir.Read("x.xls");
        // The sheet's row 8 holds each shown header in its own column.
        for (size_t col = 0; col < shown.headers.size(); ++col)
            EXPECT_NE(sheet.find(TextCell(8, static_cast<int>(col) + 1, shown.headers[col])), std::string::npos)
                << name << " " << shown.headers[col];
        const TableConfig all = catalogue::TableConfigFor(ColumnSet::ProgramTwoValues);
        const size_t n = shown.headers.size();
        // For a meter with fewer columns than the default set, the column just past the meter's
        // last must not hold the default header at that position. For Nebo 210 T (7 columns),
        // column 8 must not hold all.headers[7].
        if (n < all.headers.size()) {
            EXPECT_EQ(sheet.find(TextCell(8, static_cast<int>(n) + 1, all.headers[n])), std::string::npos)
                << name << ": no column of the default set beyond the meter's";
        }
        EXPECT_EQ(shown.headers.size(), name.empty() ? 14u : c.meter == std::string("Nebo 210 T") ? 7u : 10u);
    }
}

// An archive that cannot be reached is asked once: the status bar's question for a recognised
// meter, the import after it, a protocol read and the window then get its reason at once
// instead of waiting out the connect time-out each.
TEST(Services, AnArchiveThatCannotBeOpenedIsAskedOnceAMinute)
{
    test::ScriptedEnvironment scripted;
    test::TempDir dir;
    scripted.env.dataFolder = dir.Path();
    int attempts = 0;
    // The factory counts its calls and always fails with the same reason and an empty pointer.
    scripted.env.makeDatabase = [&attempts](const db::ConnectionSettings&, std::string& error) {
        ++attempts;
        error = "keine Antwort von db.lab";
        return std::unique_ptr<db::Connection>();
    };
    Services s(scripted.env);
    EXPECT_EQ(s.ArchiveIfReachable(), nullptr);
    MeasurementDataSet data{"R-7100", "A-1001", "Lab", {2024, 4, 3, 10, 0, 0}, "1;01.03.2024;10:00:00;S;901;Fe;AR;1:1;0.5;mg/l;OK;;;\r\n!\r\n>"};
    // The import does not fail outright: it returns a warning notice that carries the remembered
    // reason.
    const ArchiveNotice imported = s.ArchiveImport(data);
    EXPECT_TRUE(imported.warning);
    EXPECT_NE(imported.text.find("keine Antwort von db.lab"), std::string::npos) << imported.text;
    CalProtocolRecord protocol;
    protocol.fValid = true;
    protocol.strMeter = "R-7100";
    protocol.strSerNo = "A-1001";
    const ArchiveNotice read = s.ArchiveProtocol(protocol);
    EXPECT_NE(read.text.find("keine Antwort von db.lab"), std::string::npos) << read.text;
    std::string error;
    EXPECT_EQ(s.OpenArchive(error), nullptr);
    EXPECT_EQ(error, "keine Antwort von db.lab");
    // A single attempt across the status query, import, protocol read and OpenArchive shows the
    // first failure is reused instead of reconnecting.
    EXPECT_EQ(attempts, 1);
}

}  // namespace
}  // namespace kelvra
