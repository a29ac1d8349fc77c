#include "shell/credate.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace {

const QDate kEpoch(1899, 12, 30);
constexpr qint64 kMsPerDay = 86400000;

// The long time format without its time-zone part: a catalogue date is local time.
QString LongTimeFormat() {
  QString format = QLocale::system().timeFormat(QLocale::LongFormat);
  format.remove(QRegularExpression(R"(\s*t+\s*)"));
  return format.trimmed();
}

}  // namespace

double DateTimeToCreDate(const QDateTime& when) {
  const double days = kEpoch.daysTo(when.date());
  return days + when.time().msecsSinceStartOfDay() / double(kMsPerDay);
}

QDateTime CreDateToDateTime(double creDate) {
  // The whole part counts days (negative before the epoch); the fraction is the
  // time of day whatever the sign.
  const double whole = std::trunc(creDate);
  qint64 ms = std::llround(std::fabs(creDate - whole) * kMsPerDay);
  qint64 days = qint64(whole);
  if (ms >= kMsPerDay) {
    ms -= kMsPerDay;
    days += 1;
  }
  return QDateTime(kEpoch.addDays(days), QTime::fromMSecsSinceStartOfDay(int(ms)));
}

QString FormatCreDate(double creDate) {
  const QDateTime when = CreDateToDateTime(creDate);
  QString text = QLocale::system().toString(when.date(), QLocale::ShortFormat);
  if (when.time() != QTime(0, 0)) text += " " + QLocale::system().toString(when.time(), LongTimeFormat());
  return text;
}
