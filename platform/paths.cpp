#include "platform/paths.h"

namespace velomire {

Status PathRules::Resolve(std::string_view path, std::string& system_path) const {
  system_path.assign(path);
  return Status();
}

}  // namespace velomire
