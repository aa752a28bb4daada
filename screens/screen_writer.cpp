#include "screens/screen_writer.h"

namespace velomire {
// Placeholder until the writer lands.
const std::string& AnsiPalette::operator[](int) const { return entries_[0]; }
void BuildPalette(AnsiPalette&) {}
Status WriteScreenHeaders(const Settings&, const BbsInfo&, const MatchList&, const AnsiPalette&,
                          const PathRules&, Date, ScreenSet&) {
  return Status();
}
void WriteDayList(const MatchList&, int, const AnsiPalette&, Date, ScreenSet&) {}
Status CloseScreens(ScreenSet&) { return Status(); }
}  // namespace velomire
