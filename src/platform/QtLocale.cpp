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
