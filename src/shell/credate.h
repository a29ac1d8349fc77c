// Catalogue dates (CreDate): days since 30 December 1899, the fraction the time
// of day, in local time.
#pragma once

#include <QDateTime>
#include <QString>

double DateTimeToCreDate(const QDateTime& when);
QDateTime CreDateToDateTime(double creDate);
// The system's short date and long time format; the time is left out when it is
// exactly midnight.
QString FormatCreDate(double creDate);
