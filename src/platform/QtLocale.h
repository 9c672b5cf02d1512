#pragma once
// The user's own date and time formats (the system's regional settings).
#include <QDateTime>
#include <QLocale>
#include <QString>

namespace kelvra {

// The locale dates, times and numbers are written in: the user's, or German (the program's
// language) where the system has none ("C" or "POSIX").
QLocale UserLocale();
// Makes the user's locale Qt's default, so that Qt's own dialogs and fields write dates, sizes
// and numbers as the program does: German where the system has none. Called before the first
// window, whose widgets take the default when they are made.
void UseUserLocaleAsDefault();
// Loads Qt's own German texts (file dialogs, standard buttons) into the application; false when
// the translations are not installed.
bool InstallGermanQtTexts();

// The short date format, e.g. "15.03.24" or "3/15/24".
QString ShortDateText(const QDate& date);
// The long time format: hours, minutes and seconds in the user's order, without a time zone.
QString LongTimeText(const QTime& time);
QString LongTimeFormat();

}  // namespace kelvra

#include "core/Platform.h"

namespace kelvra {

class QtDateTimeTexts : public DateTimeTexts {
public:
    std::string ShortDate(const DateTime& dt) override;
    std::string LongTime(const DateTime& dt) override;
    char DecimalSeparator() override;
};

}  // namespace kelvra
