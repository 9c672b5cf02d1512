#pragma once
// What the document window works with: the data-set operations, the meter, the printer, the
// clock and the messages. The composition root hands them over; the window sees nothing else of it.
namespace kelvra {

class CDevice;
class Clock;
class CExportExcel;
class CImportMVal;
class CLogin;
class CMeasVal;
class CPrint;
class CSerialLink;
class EventPump;
class InstallationSettings;
class Reporter;

struct DocumentServices {
    Reporter& reporter;
    EventPump& pump;
    const InstallationSettings& settings;
    CLogin& login;
    CDevice& device;
    CSerialLink& link;
    CMeasVal& measVal;
    CImportMVal& importMVal;
    CExportExcel& exportExcel;
    CPrint& print;
    Clock& clock;
};

}  // namespace kelvra
