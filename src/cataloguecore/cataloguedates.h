// Catalogue dates (TGcOb::CreDate) without Qt: days since 30 December 1899, the
// fraction the time of day, in local time.
#pragma once

#include <ctime>
#include <string>

double CreDateOfTime(std::time_t when);
// Now, to the millisecond.
double NowCreDate();
// "YYYY-MM-DDTHH:MM:SS" in local time.
std::string CreDateText(double creDate);
