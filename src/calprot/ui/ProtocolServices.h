#pragma once
// What the protocol windows work with: the protocol store, the meter, the printer, the user's
// date formats, the clock and the messages. The composition root hands them over; the windows see nothing
// else.
namespace kelvra {

class CCalProtocol;
class CDevice;
class Clock;
class CSerialLink;
class DateTimeTexts;
class InstallationSettings;
class PagePrinter;
class Reporter;

struct ProtocolServices {
    Reporter& reporter;
    const InstallationSettings& settings;
    CDevice& device;
    CSerialLink& link;
    CCalProtocol& calProtocol;
    PagePrinter& print;
    DateTimeTexts& dateTimes;
    Clock& clock;
};

}  // namespace kelvra
