#include "screens/birthdays.h"

namespace velomire {
// Placeholder until the scan lands.
std::uint64_t CountUserRecords(std::uint64_t file_size) { return file_size / kUserRecordSize; }
bool BirthdayFallsOn(std::string_view, Date) { return false; }
Status ScanUserFile(std::string_view, const PathRules&, Date, int, MatchList& matches) {
  matches.clear();
  return Status();
}
Status CollectMatches(std::string_view, const PathRules&, MatchList&) { return Status(); }
}  // namespace velomire
