#include "platform/date.h"

#include <gtest/gtest.h>

#include <string>

#ifndef _WIN32
#include "tests/support/installed_bbs.h"
#endif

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

#ifndef _WIN32
// Today is the date of the sysop's clock, not of UTC: near midnight the two differ, and the run
// (the real program, its clock fixed by libfaketime in the time zone of TZ) names the local one
// in the header of its screens.
TEST(LocalTodayTest, IsTheLocalDateWhereUtcHasAnotherDay) {
  const struct {
    const char* time_zone;  // POSIX rules, which need no time zone database
    const char* local_time;
    const char* header;  // UTC is a day later in the first case, a day earlier in the second
  } cases[] = {
      {"EST5", "1996-06-10 23:30:00", "(Jun-10-96)"},
      {"JST-9", "1996-06-11 00:30:00", "(Jun-11-96)"},
  };
  const test::InstalledBbs bbs;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.time_zone);
    test::RunOptions options;
    options.date = c.local_time;
    options.environment = {std::string("TZ=") + c.time_zone};
    const test::RunResult result = bbs.RunUnattended(options);
    ASSERT_EQ(result.exit_code, 0) << result.err;
    const std::string bulletin = bbs.ReadScreens()[2];
    EXPECT_NE(bulletin.find(std::string("Birthdays coming up this week! ") + c.header),
              std::string::npos)
        << test::Visible(bulletin);
  }
}
#endif  // _WIN32

}  // namespace
}  // namespace velomire
