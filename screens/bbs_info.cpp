#include "screens/bbs_info.h"

namespace velomire {
// Placeholder until the reader lands.
Status ReadBbsInfo(std::string_view, const PathRules&, BbsInfo& info) {
  info = {};
  return Status();
}
}  // namespace velomire
