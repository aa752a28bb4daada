// The record of the unattended runs: the line a run adds, and the bound on the log's size.
#include "app/run_log.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace velomire {
namespace {

TEST(RunLog, ARecordSaysWhatTheRunDidOrWhyNot) {
  GeneratedScreens generated;
  generated.files_written = 4;
  generated.birthdays = 2;
  const std::regex stamp("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d ");
  const struct {
    bool written;
    std::vector<std::string> said;
    const char* after_stamp;
  } cases[] = {
      {true, {}, "wrote 4 screens, 2 birthdays"},
      {true,
       {"warning: one", "warning: two"},
       "wrote 4 screens, 2 birthdays; warning: one; warning: two"},
      {false,
       {"C:\\BLT\\BDAY: No such file or directory"},
       "C:\\BLT\\BDAY: No such file or directory"},
  };
  for (const auto& c : cases) {
    const std::string record = RunRecord(generated, c.written, c.said);
    std::smatch match;
    ASSERT_TRUE(std::regex_search(record, match, stamp)) << record;
    EXPECT_EQ(match.suffix().str(), c.after_stamp);
  }
}

// The oldest whole lines go first; the new line always stays.
TEST(RunLog, TheLogKeepsItsNewestLinesWithinTheBound) {
  EXPECT_EQ(WithRecord("", "first", 100), "first\r\n");
  EXPECT_EQ(WithRecord("a\r\nb", "c", 100), "a\r\nb\r\nc\r\n");
  EXPECT_EQ(WithRecord("1111\r\n2222\r\n3333\r\n", "4444", 13), "3333\r\n4444\r\n");
  EXPECT_EQ(WithRecord("1111\r\n", std::string(20, 'x'), 13), std::string(20, 'x') + "\r\n");
}

}  // namespace
}  // namespace velomire
