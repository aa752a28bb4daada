/*
 * Does calendar arithmetic through a count of days and formats dates with fixed English month
 * names, independent of the locale.
 */
#include "platform/date.h"

#include <array>
#include <chrono>
#include <ctime>

namespace velomire {
namespace {

constexpr std::array<const char*, 12> kMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The last two digits, with a leading zero.
std::string TwoDigits(int value) {
  // 1996 gives "96" and 5 gives "05".
  const int last_two = value % 100;
  return {static_cast<char>('0' + last_two / 10), static_cast<char>('0' + last_two % 10)};
}

}  // namespace

Date AddDays(Date date, int days) {
  using namespace std::chrono;
  // Counting in days lets month ends and leap years come out right: 1996-02-28 plus 2 is
  // 1996-03-01. `date` must be a real calendar date.
  const sys_days start = year_month_day{year{date.year}, month{static_cast<unsigned>(date.month)},
                                        day{static_cast<unsigned>(date.day)}};
  const year_month_day result{start + std::chrono::days{days}};
  return Date{static_cast<int>(result.year()), static_cast<int>(unsigned{result.month()}),
              static_cast<int>(unsigned{result.day()})};
}

std::string FormatDayLabel(Date date) {
  // The month is used as an index unchecked, so it must be 1 to 12.
  return std::string(kMonthNames[date.month - 1]) + "-" + TwoDigits(date.day);
}

std::string FormatHeaderDate(Date date) {
  // The sign is dropped first, as a negative remainder would give characters below "0".
  return FormatDayLabel(date) + "-" + TwoDigits(date.year < 0 ? -date.year : date.year);
}

Date LocalToday() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  // `tm_year` counts from 1900 and `tm_mon` from 0.
  return Date{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

}  // namespace velomire
