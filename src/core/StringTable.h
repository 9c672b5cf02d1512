#pragma once
// The program's string table: German texts by 16-bit id. 1000 to 1245 (with gaps) are the
// classic table the windows and files were designed around; from 2000 on the program's own
// messages.
#include <initializer_list>
#include <string>
#include <vector>

namespace kelvra {

// Puts the text of `id` into `text`; false (text untouched) when the table has no such id.
bool LoadResString(int id, std::string& text);

// The text of `id`, or "" when the table has no such id.
std::string ResText(int id);

// The text of `id` with %1, %2, ... replaced by `args` in order.
std::string ResFormat(int id, std::initializer_list<std::string> args);

// Every id in the table, ascending.
std::vector<int> ResIds();

// Names for the ids of the program's own messages.
namespace txt {
constexpr int kConnectionLost = 2000;     // %1 the port as the status bar shows it ("COM 1")
constexpr int kInvalidBaudrate = 2001;
constexpr int kAnswerWithoutValue = 2002;
constexpr int kInvalidVersion = 2003;
constexpr int kPortMissing = 2004;
constexpr int kPortLost = 2005;
constexpr int kPortNotOpen = 2006;
constexpr int kPortCannotOpen = 2007;     // %1 port, %2 the system's reason
constexpr int kTransferEnding = 2008;
constexpr int kRecordsReceived = 2009;
constexpr int kReasonNoDevice = 2010;
constexpr int kReasonNoPermission = 2011;
constexpr int kReasonAlreadyOpen = 2012;
constexpr int kReasonDeviceGone = 2013;
constexpr int kReasonUnsupported = 2014;
constexpr int kSearchPortsTried = 2015;   // %1 count, %2 the ports
constexpr int kSearchNoPortTried = 2016;
constexpr int kCheckMissing = 2017;
constexpr int kCheckNoPermission = 2018;  // %1 the group (the hint follows: kHintJoinGroup)
constexpr int kCheckBusy = 2019;
constexpr int kCheckOwnerOnly = 2038;
constexpr int kCheckUnusable = 2039;      // %1 the system's words
constexpr int kInvalidFileField = 2020;   // %1 what, %2 the text
constexpr int kFileEndsBeforeColumns = 2021;
constexpr int kFileHeaderIncomplete = 2022;
constexpr int kInvalidFileDate = 2023;
constexpr int kInvalidFileTime = 2024;
constexpr int kFileEndsAfterColumns = 2025;
constexpr int kFileEmpty = 2026;
constexpr int kFileCannotOpen = 2027;
constexpr int kFileReadError = 2028;
constexpr int kFileCannotWrite = 2029;
constexpr int kFileWriteError = 2030;
constexpr int kFileCannotReplace = 2031;  // %1 path, %2 the system's reason
constexpr int kFileBusy = 2032;
constexpr int kFileLinkLoop = 2033;
constexpr int kFileNotOpen = 2034;
constexpr int kExportTooManyRecords = 2035;  // %1 the most the format holds, %2 the data set's count
constexpr int kExportFieldTooLong = 2036;    // %1 row, %2 column letter, %3 caption
constexpr int kPathNotStorable = 2040;
constexpr int kNoAppDataFolder = 2041;
constexpr int kFolderMissing = 2042;    // %1 the folder
constexpr int kFileReadOnly = 2043;     // %1 the file
constexpr int kTrashOne = 2050;
constexpr int kTrashMany = 2051;
constexpr int kTrashFailed = 2052;
constexpr int kPrinterNoLineHeight = 2045;
constexpr int kPrinterCannotStart = 2046;
constexpr int kPrintPageOf = 2320;  // the foot of a printed page: %1 the page, %2 the page count
constexpr int kHelpNotFound = 2061;
constexpr int kTooManyPrograms = 2100;
constexpr int kDivisionByZero = 2101;
constexpr int kCalculationOverflow = 2102;
constexpr int kReadingPrograms = 2103;  // %1 programs read, %2 programs listed
constexpr int kProgramNotInMeter = 2104;  // %1 the program number
constexpr int kProgramsSaved = 2105;      // %1 count, %2 folder
constexpr int kProgramsRestored = 2106;   // %1 count, %2 folder
constexpr int kTransferring = 2107;       // the wait window while the meter's store changes
constexpr int kStoreStopped = 2108;       // a store the user stopped
constexpr int kStoreUnknown = 2400;       // a store whose outcome the meter could not show
constexpr int kDeleteUnknown = 2401;      // the same for a delete
constexpr int kProgramListGarbled = 2402;  // a list entry that is no program number
constexpr int kRestoreUnknown = 2403;     // %1 programs whose transfer is not known
constexpr int kProtocolKindNotOffered = 2200;    // %1 the meter, %2 "pH" or "Trübung"
constexpr int kProtocolFileLineMissing = 2201;  // %1 the line's number
constexpr int kProtocolFileLineShort = 2202;    // %1 the line's number
constexpr int kProtocolSaved = 2203;            // %1 the file
constexpr int kFileDiskFull = 2380;             // %1 the file
constexpr int kFileIsFolder = 2381;             // %1 the path
constexpr int kFileNoDevice = 2382;             // %1 the path: neither a file nor a device or pipe
constexpr int kFileNoReader = 2383;             // %1 the pipe
constexpr int kFolderCannotWrite = 2384;        // %1 the folder
constexpr int kFolderHoldsOtherFiles = 2385;    // %1 the folder
constexpr int kFolderCannotReplace = 2386;      // %1 the folder, %2 the system's reason
// The meter line under disturbance.
constexpr int kTransferBroken = 2360;     // a transfer that stopped in the middle
constexpr int kAnswerWithoutLeadIn = 2361;  // an answer with something in front of its CR LF
constexpr int kVersionUnreadable = 2362;
constexpr int kReasonBusy = 2363;         // the port is held by another program
constexpr int kImportProgress = 2364;     // %1 records, %2 elapsed m:ss, %3 bytes/s, %4 the line's bytes/s
constexpr int kImportInterrupted = 2365;
constexpr int kImportStopped = 2340;
constexpr int kImportStoppedRecords = 2341;     // %1 the records that had arrived
constexpr int kDiscardProgramChanges = 2342;
constexpr int kCalPairNotNumber = 2300;   // %1 the pair's number (from 1), %2 the text
constexpr int kCalAllXEqual = 2301;
constexpr int kCalTooFewPairs = 2302;
constexpr int kCalZeroSlope = 2303;
constexpr int kCalPairIncomplete = 2304;  // %1 the pair's number (from 1)
constexpr int kArchiveAdded = 2500;          // %1 new records, %2 records already held
constexpr int kArchiveNotArchived = 2501;    // %1 the reason
constexpr int kArchiveAddLater = 2502;
constexpr int kArchiveSchemaNewer = 2503;    // %1 the archive's schema, %2 the newest known
constexpr int kArchiveNoConnection = 2504;
constexpr int kArchiveDamaged = 2505;        // %1 the file, %2 the engine's words
constexpr int kArchiveAuditRecords = 2506;   // %1 records, %2 new ones
constexpr int kArchiveNoProtocol = 2507;
constexpr int kArchiveCheckOrphans = 2508;   // %1 count
constexpr int kArchiveCheckImportCounts = 2509;  // %1 count
constexpr int kArchiveMenuAdd = 2510;
constexpr int kArchiveProtocolNotArchived = 2511;  // %1 the reason
constexpr int kArchiveNotAFile = 2512;       // %1 the file
constexpr int kArchiveAddSummary = 2513;     // %1 files, %2 new records, %3 held, %4 new protocols, %5 held
constexpr int kArchiveAddFailures = 2514;    // %1 files
constexpr int kArchiveCannotCreate = 2515;   // %1 the file, %2 the reason
constexpr int kArchiveUnreachable = 2516;    // %1 the location, %2 the reason
constexpr int kArchiveAuditFailed = 2517;    // %1 the reason
constexpr int kArchiveOff = 2518;
constexpr int kArchiveBadDate = 2519;        // %1 the option, %2 the text
constexpr int kArchiveBadAction = 2520;      // %1 the text, %2 the known actions
constexpr int kArchiveExportSuffix = 2521;   // %1 the file
constexpr int kArchiveMixedColumns = 2522;
constexpr int kArchiveCheckOk = 2523;
constexpr int kArchiveCheckFailed = 2524;
constexpr int kArchiveCheckCounts = 2525;    // %1 records, %2 imports, %3 protocols, %4 audit entries
constexpr int kArchiveFromAfterTo = 2526;
constexpr int kArchiveNoImport = 2527;
// The archive's windows.
constexpr int kArchiveMenu = 2570;
constexpr int kArchiveMenuOpen = 2571;
constexpr int kArchiveToolTip = 2572;
constexpr int kArchiveTitle = 2573;
constexpr int kArchiveFilter = 2574;
constexpr int kArchiveMeter = 2575;
constexpr int kArchiveProgram = 2576;
constexpr int kArchiveCitation = 2577;
constexpr int kArchiveSample = 2578;
constexpr int kArchiveFrom = 2579;
constexpr int kArchiveTo = 2580;
constexpr int kArchiveValidity = 2581;
constexpr int kArchiveText = 2582;
constexpr int kArchiveSearch = 2583;
constexpr int kArchiveAll = 2584;
constexpr int kArchiveOnlyValid = 2585;
constexpr int kArchiveOnlyInvalid = 2586;
constexpr int kArchiveDateHint = 2587;
constexpr int kArchiveBadDateTyped = 2588;
constexpr int kArchiveToBeforeFrom = 2589;
constexpr int kArchiveNothingFound = 2590;
constexpr int kArchiveCount = 2591;
constexpr int kArchiveDueList = 2592;
constexpr int kArchiveChooseRecord = 2593;
constexpr int kArchiveOrigin = 2594;
constexpr int kArchiveTrend = 2595;
constexpr int kArchiveCalibrations = 2596;
constexpr int kArchiveAuditTrail = 2597;
constexpr int kArchivePrint = 2598;
constexpr int kArchiveExport = 2599;
constexpr int kArchiveClose = 2600;
constexpr int kArchiveColumns = 2601;
constexpr int kArchiveMixedColumnsShown = 2602;
constexpr int kArchiveRecordsDetail = 2603;
constexpr int kArchiveExportTitle = 2604;
constexpr int kTrendNeedsParameter = 2605;
constexpr int kDueToday = 2606;
constexpr int kDueOneDay = 2607;
constexpr int kDueDays = 2608;
constexpr int kOriginMeter = 2609;
constexpr int kOriginText = 2610;
constexpr int kAuditTitle = 2611;
constexpr int kAuditUser = 2612;
constexpr int kAuditAction = 2613;
constexpr int kAuditColumns = 2614;
constexpr int kAuditNothingFound = 2615;
constexpr int kAuditCount = 2616;
constexpr int kCsvFilter = 2617;
constexpr int kHistoryTitle = 2618;
constexpr int kHistoryColumns = 2619;
constexpr int kHistoryTurbidity = 2620;
constexpr int kHistoryNone = 2632;
constexpr int kTrendTitle = 2621;
constexpr int kTrendLower = 2622;
constexpr int kTrendUpper = 2623;
constexpr int kTrendSaveImage = 2624;
constexpr int kTrendTip = 2625;
constexpr int kTrendBoundsLeftOut = 2626;
constexpr int kTrendUnitsLeftOut = 2627;
constexpr int kTrendUndatedLeftOut = 2628;
constexpr int kTrendNotANumber = 2629;
constexpr int kTrendLowerAboveUpper = 2630;
constexpr int kTrendOutside = 2631;
// The chart of the window kit.
constexpr int kChartSaveImage = 2550;
constexpr int kChartPngFilter = 2551;
constexpr int kChartPdfFilter = 2552;
constexpr int kChartNotSaved = 2553;  // %1 the reason
constexpr int kSheetName = 2530;
constexpr int kXlsxTooManyRecords = 2531;  // %1 the most a worksheet holds, %2 the data set's count
constexpr int kXlsxNotBuilt = 2532;        // %1 the file, %2 the library's reason
constexpr int kCsvSemicolonFilter = 2533;
constexpr int kCsvCommaFilter = 2534;
constexpr int kXlsxFilter = 2535;
constexpr int kExportFileExists = 2536;    // %1 the file
constexpr int kCliExportFormat = 2537;     // %1 the given text
constexpr int kCliExportCsvOnly = 2538;
// kelvra-cli: its command lines, and the reasons a file named on it cannot be used.
constexpr int kCliUnknownOption = 2420;  // %1 the option
constexpr int kCliMissingValue = 2421;  // %1 the option
constexpr int kCliUnexpectedValue = 2422;  // %1 the option
constexpr int kCliTooFewArguments = 2423;
constexpr int kCliUnexpectedArgument = 2424;  // %1 the argument
constexpr int kCliPortAndBaud = 2425;
constexpr int kCliPortNumber = 2426;
constexpr int kCliStdin = 2427;
constexpr int kCliStdout = 2428;
constexpr int kCliUnknownCommand = 2429;  // %1 the command
constexpr int kCliJsonAndStdout = 2430;
constexpr int kCliJsonOrCsv = 2431;
constexpr int kCliCsvOnly = 2432;
constexpr int kCliBadSeparator = 2433;  // %1 the given text
constexpr int kCliBadDecimal = 2434;  // %1 the given text
constexpr int kCliSeparatorIsDecimal = 2435;
constexpr int kCliOutMissing = 2436;
constexpr int kCliNoText = 2437;  // %1 the number given
constexpr int kCliInterrupted = 2438;
constexpr int kCliPhOrTurbidity = 2439;
constexpr int kCliPhAndTurbidity = 2440;  // %1 the meter
constexpr int kCliNotAPair = 2441;  // %1 the argument
constexpr int kCliTooManyPairs = 2442;
constexpr int kCliNotAllRestored = 2443;  // %1 the count
constexpr int kReasonNotFound = 2450;
constexpr int kReasonNoAccess = 2451;
constexpr int kReasonIsFolder = 2452;
constexpr int kReasonNoFolder = 2453;
constexpr int kReasonSystem = 2454;  // %1 the system's words
constexpr int kReasonTempFile = 2455;
constexpr int kReasonNotADataFile = 2456;
constexpr int kReasonNotAProtocol = 2457;
constexpr int kReasonNotAProgram = 2458;
constexpr int kReasonUnreadable = 2459;
constexpr int kReasonNotWritten = 2460;
constexpr int kReasonSeeAbove = 2461;
constexpr int kHintJoinGroup = 2470;  // %1 the group, %2 the user
constexpr int kHintUdevRule = 2471;   // %1 the rule, %2 the user
constexpr int kNoAnswerWithin = 3000;     // %1 the answer time-out in seconds
constexpr int kAnswerIncomplete = 3001;   // %1 the same: part of an answer came, the rest did not
constexpr int kTransferRefused = 3002;    // the meter refused to send its records
constexpr int kAnswerUnreadable = 3003;   // an identification answer that is noise
constexpr int kDeleteAllUnknown = 3004;   // a delete of all programs whose outcome the meter could not show
// The document and program windows.
constexpr int kExportNoColumns = 3100;      // %1 the meter's name
constexpr int kExportHeaderTooLong = 3101;  // %1 the caption of the header line
constexpr int kStoreStoppedButHeld = 3102;  // a stopped store the meter took all the same
constexpr int kStoreStoppedNotHeld = 3103;  // a stopped store the meter did not take
constexpr int kCloseStoreUnknown = 3104;    // closing the editor while a store's outcome is not known
constexpr int kArchiveNoSerial = 3200;
constexpr int kArchiveReadOnly = 3201;       // %1 the archive's location
constexpr int kArchiveLocked = 3202;         // %1 the location
constexpr int kArchiveDatabaseError = 3203;  // %1 the location, %2 the engine's words
constexpr int kArchiveDiskFull = 3204;       // %1 the location
constexpr int kArchiveCannotOpen = 3205;     // %1 the location
constexpr int kArchiveNoPermission = 3206;   // %1 the location
constexpr int kArchiveIoError = 3207;        // %1 the location, %2 the engine's error number
constexpr int kArchiveReadOnlyOld = 3208;    // %1 the location, %2 its schema, %3 the schema needed
constexpr int kArchiveIncompleteRecord = 3209;  // %1 the record's position
constexpr int kArchiveIncompleteLine = 3210;    // %1 the file, %2 its line
constexpr int kIncompleteRecords = 3211;        // %1 the lines
constexpr int kLineNumber = 3212;               // %1 the line
constexpr int kAndMore = 3213;                  // %1 how many more
constexpr int kArchiveLotDetail = 3214;  // %1 the kind, %2 the calibration, %3 the new LOT, %4 the earlier one
constexpr int kArchiveLotsAdded = 3215;  // %1 protocols
constexpr int kArchiveLotNotArchived = 3216;  // %1 the reason
constexpr int kDriveNotReady = 3400;       // %1 the drive
constexpr int kFolderExists = 3401;        // %1 the folder
constexpr int kFolderCannotCreate = 3402;  // %1 the folder
constexpr int kArchiveNulInRecord = 3500;     // %1 the record's position
constexpr int kArchiveRecordTooLong = 3501;   // %1 the record's position, %2 its length
constexpr int kArchiveWaitsForWriter = 3502;  // the wait window's text
constexpr int kArchiveWaitsForWriterCli = 3503;  // %1 the location, %2 the seconds at most
constexpr int kArchiveServerSilent = 3520;  // %1 the location, %2 seconds
constexpr int kArchiveStatementTimeout = 3521;  // %1 the location
constexpr int kArchiveNoAnswer = 3522;          // %1 seconds
constexpr int kArchiveReading = 3540;      // the wait window while the archive's records are read
constexpr int kArchiveExporting = 3541;    // ... while they are exported
constexpr int kArchiveRecordsSoFar = 3542; // %1 the records read so far
}  // namespace txt

// "COM 3": a port number as the status bar and the messages show it.
std::string PortText(int portNumber);

}  // namespace kelvra
