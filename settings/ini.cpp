#include "settings/ini.h"

namespace velomire {
// Placeholder until the INI layer lands.
IniDocument IniDocument::Parse(std::string_view) { return {}; }
std::string IniDocument::Get(std::string_view, std::string_view, std::string_view fallback,
                             size_t) const {
  return std::string(fallback);
}
void IniDocument::Set(std::string_view, std::string_view, std::string_view) {}
std::vector<std::pair<std::string, std::string>> IniDocument::Entries(std::string_view) const {
  return {};
}
std::string IniDocument::Serialize() const { return {}; }
Status ReadIniFile(const std::string&, IniDocument&) { return Status(); }
Status WriteIniFile(const std::string&, const IniDocument&) { return Status(); }
}  // namespace velomire
