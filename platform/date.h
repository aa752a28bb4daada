// Calendar dates and today's local date. Dates follow the proleptic Gregorian calendar; the
// program reads the clock once per generation and works from that one date.
#pragma once

#include <functional>
#include <string>

namespace velomire {

struct Date {
  int year = 1970;
  int month = 1;  // 1 to 12
  int day = 1;    // 1 to the length of the month

  friend bool operator==(const Date&, const Date&) = default;
};

// The date `days` calendar days after `date` (before it for a negative count).
Date AddDays(Date date, int days);

// "Jun-12": English three-letter month, two-digit day.
std::string FormatDayLabel(Date date);
// "Jun-10-96": as the day label, then the last two digits of the year.
std::string FormatHeaderDate(Date date);

// Today's date from the system's local clock.
Date LocalToday();

// Where a generation takes today's date from; tests put a fixed date here.
using TodaySource = std::function<Date()>;

}  // namespace velomire
