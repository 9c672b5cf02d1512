// The measurement data file (CMeasVal) and the record reader every consumer of its records uses.
// Property: a file that opens saves a text that opens to the same data set, its header values
// as a file can hold them.
#include <string>
#include <vector>

#include "FuzzTarget.h"
#include "core/Reporter.h"
#include "measure/CImportMVal.h"
#include "measure/CMeasVal.h"

using namespace kelvra;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RecordingReporter reporter;
    CMeasVal file(reporter);
    MeasurementDataSet set;
    if (!file.ParseFileText(fuzz::FileText(data, size), set)) return 0;

    RecordReader reader(set.strMVals);
    std::vector<std::string_view> fields;
    size_t records = 0;
    while (reader.Next(14, fields)) ++records;
    RecordLineCounter counter;
    counter.Feed(set.strMVals);

    MeasurementDataSet again;
    fuzz::Expect(file.ParseFileText(file.FileText(set), again), "a saved data set opens again");
    fuzz::Expect(again.strMeter == HeaderFieldText(set.strMeter) && again.strSerNo == HeaderFieldText(set.strSerNo) &&
                     again.strUser == HeaderFieldText(set.strUser),
                 "the header values read back");
    fuzz::Expect(again.curDate == set.curDate, "the import date reads back");
    fuzz::Expect(again.strMVals == set.strMVals, "the records read back unchanged");
    RecordReader second(again.strMVals);
    size_t recordsAgain = 0;
    while (second.Next(14, fields)) ++recordsAgain;
    fuzz::Expect(recordsAgain == records, "the same number of records reads back");
    return 0;
}
