#include "platform/QtLocale.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QRegularExpression>

namespace kelvra {

QLocale UserLocale()
{
    const QLocale system = QLocale::system();
    if (system.language() == QLocale::C || system.name() == "C" || system.name() == "POSIX")
        return QLocale(QLocale::German, QLocale::Germany);
    return system;
}

void UseUserLocaleAsDefault()
{
    if (UserLocale() != QLocale()) QLocale::setDefault(UserLocale());
}

bool InstallGermanQtTexts()
{
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QLocale(QLocale::German), "qtbase", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

QString ShortDateText(const QDate& date)
{
    // Without a locale of its own the system gets the German short date with the full year.
    if (UserLocale() != QLocale::system()) return date.toString("dd.MM.yyyy");
    return UserLocale().toString(date, QLocale::ShortFormat);
}

QString LongTimeFormat()
{
    // Qt's long format may name the time zone ("t"); the time of a measurement has none.
    QString format = UserLocale().timeFormat(QLocale::LongFormat);
    format.remove(QRegularExpression("\\s*\\(?t+\\)?"));
    return format.trimmed();
}

QString LongTimeText(const QTime& time) { return UserLocale().toString(time, LongTimeFormat()); }

}  // namespace kelvra

namespace kelvra {

std::string QtDateTimeTexts::ShortDate(const DateTime& dt)
{
    return ShortDateText(QDate(dt.year, dt.month, dt.day)).toStdString();
}

std::string QtDateTimeTexts::LongTime(const DateTime& dt)
{
    return LongTimeText(QTime(dt.hour, dt.minute, dt.second)).toStdString();
}

char QtDateTimeTexts::DecimalSeparator()
{
    // A separator beyond ASCII (Arabic) does not fit one byte; those users read "." too.
    const QString point = UserLocale().decimalPoint();
    return point.size() == 1 && point[0].unicode() < 0x80 ? static_cast<char>(point[0].unicode()) : '.';
}

}  // namespace kelvra
