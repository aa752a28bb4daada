#include "platform/date.h"

#include <gtest/gtest.h>

#include <ctime>

namespace velomire {
namespace {

struct AddDaysCase {
  Date from;
  int days;
  Date expected;
};

const AddDaysCase kAddDaysCases[] = {
    {{2024, 6, 10}, 0, {2024, 6, 10}}, {{2024, 6, 10}, 6, {2024, 6, 16}},
    {{2024, 1, 31}, 1, {2024, 2, 1}},  {{2024, 4, 30}, 1, {2024, 5, 1}},
    {{2024, 2, 28}, 1, {2024, 2, 29}}, {{2024, 2, 29}, 1, {2024, 3, 1}},
    {{2023, 2, 28}, 1, {2023, 3, 1}},  {{2000, 2, 28}, 1, {2000, 2, 29}},
    {{2100, 2, 28}, 1, {2100, 3, 1}},  {{1999, 12, 31}, 1, {2000, 1, 1}},
    {{1999, 12, 28}, 6, {2000, 1, 3}}, {{2000, 1, 1}, -1, {1999, 12, 31}},
    {{2024, 3, 1}, -1, {2024, 2, 29}}, {{2024, 12, 31}, 366, {2026, 1, 1}},
};

TEST(AddDaysTest, CrossesMonthAndYearEndsAndLeapDays) {
  for (const AddDaysCase& c : kAddDaysCases) {
    SCOPED_TRACE(testing::Message()
                 << c.from.year << "-" << c.from.month << "-" << c.from.day << " + " << c.days);
    const Date result = AddDays(c.from, c.days);
    EXPECT_EQ(result.year, c.expected.year);
    EXPECT_EQ(result.month, c.expected.month);
    EXPECT_EQ(result.day, c.expected.day);
  }
}

TEST(CalendarTest, LeapYearsAndMonthLengths) {
  EXPECT_TRUE(IsLeapYear(2024));
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_FALSE(IsLeapYear(2100));
  EXPECT_FALSE(IsLeapYear(2023));
  EXPECT_EQ(DaysInMonth(2024, 2), 29);
  EXPECT_EQ(DaysInMonth(2100, 2), 28);
  EXPECT_EQ(DaysInMonth(2023, 4), 30);
  EXPECT_EQ(DaysInMonth(2023, 12), 31);
}

TEST(FormatDateTest, EnglishMonthAndTwoDigitFields) {
  const std::pair<Date, const char*> labels[] = {
      {{1996, 6, 10}, "Jun-10"}, {{2000, 1, 5}, "Jan-05"}, {{2024, 12, 31}, "Dec-31"},
      {{2024, 2, 29}, "Feb-29"}, {{2024, 9, 1}, "Sep-01"},
  };
  for (const auto& [date, label] : labels) EXPECT_EQ(FormatDayLabel(date), label);
  const std::pair<Date, const char*> headers[] = {
      {{1996, 6, 10}, "Jun-10-96"}, {{2000, 1, 5}, "Jan-05-00"},   {{2009, 11, 30}, "Nov-30-09"},
      {{2100, 3, 1}, "Mar-01-00"},  {{1999, 12, 31}, "Dec-31-99"},
  };
  for (const auto& [date, header] : headers) EXPECT_EQ(FormatHeaderDate(date), header);
}

TEST(LocalTodayTest, IsTheClockDate) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  const Date today = LocalToday();
  // A run across midnight may see the next day; it never sees another one.
  const Date clock{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
  EXPECT_TRUE(today == clock || today == AddDays(clock, 1));
}

}  // namespace
}  // namespace velomire
