#include "platform/QtLocale.h"

#include <QLocale>
#include <QRegularExpression>

namespace kelvra {

QString ShortDateText(const QDate& date) { return QLocale::system().toString(date, QLocale::ShortFormat); }

QString LongTimeFormat()
{
    // Qt's long format may name the time zone ("t"); the time of a measurement has none.
    QString format = QLocale::system().timeFormat(QLocale::LongFormat);
    format.remove(QRegularExpression("\\s*\\(?t+\\)?"));
    return format.trimmed();
}

QString LongTimeText(const QTime& time) { return QLocale::system().toString(time, LongTimeFormat()); }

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
    const QString point = QLocale::system().decimalPoint();
    return point.size() == 1 && point[0].unicode() < 0x80 ? static_cast<char>(point[0].unicode()) : '.';
}

}  // namespace kelvra
