#include "settings/settings.h"

namespace velomire {
// Placeholder until the settings file lands.
Settings LoadSettings(const std::string&) { return {}; }
Status SaveSettings(const std::string&, const Settings&, const RecordedNames&) { return Status(); }
}  // namespace velomire
