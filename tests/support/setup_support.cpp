/*
 * Builds a small BBS in a temporary directory and reads values back from its settings file. The
 * constructor writes the user file first, because the configuration takes its path, and keeps the
 * configuration's own path as a fallback for WriteSettings. StartUpState loads the settings file
 * as it stands at that moment, so WriteSettings has to come before it for its values to count.
 */
#include "tests/support/setup_support.h"

#include <ostream>

#include "demo/bbs_fixture.h"
#include "settings/settings.h"

namespace velomire {

void PrintTo(const Message& message, std::ostream* out) {
  *out << "{\"" << test::Visible(message.text) << "\", \"" << message.title << "\", "
       << (message.kind == MessageKind::kPlain ? "plain" : "warning") << "}";
}

namespace test {

BbsTree::BbsTree() {
  const std::string users =
      dir_.Write("bbs/users.dat", fixture::UserRecord("USER ONE", "06-12-70") +
                                      fixture::UserRecord("USER TWO", "01-01-70") +
                                      fixture::UserRecord("USER THREE", "06-16-81"));
  dat_file_ = dir_.Write("bbs/tarquel.dat",
                         fixture::BbsConfiguration("Example Board", "Pat", "Doe", users));
  dir_.Write("screen/.keep", "");
  dir_.Write("blt/.keep", "");
}

void BbsTree::WriteSettings(const SavedSettings& saved) const {
  // An empty path turns into the tree's own, so an empty DatFile line cannot be written this way.
  const auto or_default = [](const std::string& value, const std::string& fallback) {
    return value.empty() ? fallback : value;
  };
  WriteFile(settings_path(),
            "[UserInfo]\r\nSysopFirst=\r\nSysopLast=\r\nBBSName=\r\nFirstRun=" + saved.first_run +
                "\r\nDatFile=" + or_default(saved.dat_file, dat_file_) +
                "\r\n[Files Setup]\r\nHello=" + saved.hello + "\r\nHelloScreen=" +
                or_default(saved.hello_screen, hello_screen()) + "\r\nBulletin=" + saved.bulletin +
                "\r\nBulletinScreen=" + or_default(saved.bulletin_screen, bulletin_screen()) +
                "\r\n");
}

ProgramState BbsTree::StartUpState() const {
  ProgramState state;
  state.SettingsPath = settings_path();
  state.settings_status = LoadSettings(state.SettingsPath, state.settings, &state.settings_notes);
  state.today = [] { return kToday; };
  return state;
}

std::string IniValue(const std::string& settings_bytes, const std::string& key) {
  // The leading line break keeps a key from matching the tail of a longer one; a key on the very
  // first line is therefore not found.
  const std::string start = "\r\n" + key + "=";
  const size_t at = settings_bytes.find(start);
  if (at == std::string::npos) return "<absent>";
  const size_t value = at + start.size();
  // With no line break after the value, the count stays huge and substr gives the rest.
  return settings_bytes.substr(value, settings_bytes.find("\r\n", value) - value);
}

}  // namespace test
}  // namespace velomire
