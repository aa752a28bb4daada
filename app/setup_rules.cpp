#include "app/setup_rules.h"

#include <algorithm>
#include <string_view>

#include "app/generation.h"
#include "app/run_messages.h"
#include "app/setup_layout.h"
#include "platform/input_file.h"
#include "screens/screen_writer.h"
#include "settings/ini.h"

namespace velomire {
namespace {

constexpr char kWritten[] = " written to disk!";
constexpr int kSelectedOnFocus = 100;

Field FieldOf(Box box) { return box == Box::kHello ? Field::kHelloScreen : Field::kBulletinScreen; }

double SwitchOf(bool checked) { return checked ? -1 : 0; }

// The longest text a setting reads back whole.
constexpr size_t kLongestSetting = kProfileBufferSize - 1;

// The text of the field's label, without its colon.
std::string FieldName(Field field) {
  std::string_view label = kControls[kFirstLabel + static_cast<int>(field)].text;
  if (label.ends_with(':')) label.remove_suffix(1);
  return std::string(label);
}

// One line per file of each enabled screen; each line ends in CR but the bulletin's colour line,
// the very last.
std::string TestReport(const Settings& settings) {
  std::string report;
  for (const ScreenFile& file : ScreenTargets(settings)) {
    report += file.path + kWritten;
    if (!file.colour || std::string_view(file.setting) != "BulletinScreen") report += '\r';
  }
  return report;
}

}  // namespace

SetupWindowRules::SetupWindowRules(ProgramState& state, SetupView& view, WindowHost& host)
    : state_(state), view_(view), host_(host) {}

void SetupWindowRules::Load() {
  const Settings& settings = state_.settings;
  view_.SetCaption(kApplicationTitle);
  if (settings.FirstRun != -1) {
    // A configuration that cannot be read leaves the BBS names empty; the window opens anyway.
    static_cast<void>(ReadBbsConfiguration(state_, state_.Paths()));
    ShowVersionInCaption();
  }
  view_.SetFieldText(Field::kDatFile, settings.DatFile);
  view_.SetFieldText(Field::kHelloScreen, settings.HelloScreen);
  view_.SetFieldText(Field::kBulletinScreen, settings.BulletinScreen);
  // The boxes report no change back, so setting each to its switch and running its click
  // behaviour leaves its field enabled exactly when the switch is on.
  ChangeBox(Box::kHello, settings.Hello != 0);
  ChangeBox(Box::kBulletin, settings.Bulletin != 0);
  if (!state_.settings_status.ok()) {
    Tell("The settings could not be loaded: " + state_.settings_status.ToString(),
         MessageKind::kWarning);
  } else if (!NamedSettingsFileThere(state_).ok()) {
    Tell(state_.SettingsPath +
         " does not exist yet: the window shows the defaults, and OK, Test or File Exit make the "
         "file with the settings shown.");
  }
}

bool SetupWindowRules::CheckDatFile() {
  Settings& settings = state_.settings;
  settings.DatFile = FieldSetting(Field::kDatFile);
  InputFile file;
  const Status opened = file.Open(state_.Paths(), settings.DatFile);
  if (opened.ok()) {
    settings.FirstRun = 0;
    return true;
  }
  // Elsewhere than on Windows the usual reason is a DOS drive without a folder: one line says so.
  const std::string reason = DriveMapReason(state_, settings.DatFile);
  if (opened.IsNotFound() || !reason.empty()) {
    Tell(settings.DatFile + " not found! Please try again" + (reason.empty() ? "" : "\r" + reason));
  } else {
    // There, but a folder, locked or not the program's to read: "not found" would mislead.
    Tell(settings.DatFile + " could not be opened: " + opened.reason() + ". Please try again");
  }
  return false;
}

void SetupWindowRules::OnButton(Button button) {
  switch (button) {
    case Button::kOk:
      OnOk();
      break;
    case Button::kCancel:
      OnCancel();
      break;
    case Button::kTest:
      OnTest();
      break;
  }
}

void SetupWindowRules::OnOk() {
  if (RefuseUnsavable({Field::kDatFile, Field::kHelloScreen, Field::kBulletinScreen})) return;
  if (!CheckDatFile()) return;
  static_cast<void>(ReadBbsConfiguration(state_, state_.Paths()));
  CopyFields();
  if (SaveSettingsOrTell()) EndProgram();
}

void SetupWindowRules::OnCancel() { EndProgram(); }

void SetupWindowRules::OnTest() {
  if (RefuseUnsavable({Field::kDatFile, Field::kHelloScreen, Field::kBulletinScreen})) return;
  if (!CheckDatFile()) return;
  static_cast<void>(ReadBbsConfiguration(state_, state_.Paths()));
  ShowVersionInCaption();
  CopyFields();
  // The screens do not depend on the settings file, so they are written even when it is not.
  SaveSettingsOrTell();
  GeneratedScreens generated;
  if (Status written = GenerateScreens(state_, state_.Paths(), generated); !written.ok()) {
    Tell("The screens could not be written: " +
             FailureLine(state_, written, generated.failed_setting),
         MessageKind::kWarning);
    return;
  }
  host_.ShowMessage({TestReport(state_.settings), "Done!", MessageKind::kPlain});
  ShowNewWarnings(generated.user_file_missing);
}

void SetupWindowRules::OnFileExit() {
  // The window stays open, so that the sysop can mend the field or leave with Cancel.
  if (RefuseUnsavable({Field::kHelloScreen, Field::kBulletinScreen})) return;
  CopyScreenPaths();
  SaveSettingsOrTell();
  EndProgram();
}

void SetupWindowRules::OnClose() {
  if (ending_) return;
  ending_ = true;
  // The close goes on all the same, with the settings file as it was.
  if (RefuseUnsavable({Field::kHelloScreen, Field::kBulletinScreen})) return;
  CopyScreenPaths();
  SaveSettingsOrTell();
}

void SetupWindowRules::OnAbout() { host_.ShowAbout(state_.ProgramVersion); }

void SetupWindowRules::OnBoxClick(Box box) {
  view_.EnableField(FieldOf(box), view_.BoxChecked(box));
}

void SetupWindowRules::OnFieldFocus(Field field) {
  view_.SelectInField(field, 0, kSelectedOnFocus);
}

void SetupWindowRules::ShowVersionInCaption() {
  view_.SetCaption(std::string(kApplicationTitle) + " v" + state_.ProgramVersion);
}

void SetupWindowRules::ChangeBox(Box box, bool checked) {
  view_.SetBoxChecked(box, checked);
  OnBoxClick(box);
}

std::string SetupWindowRules::FieldSetting(Field field) const {
  return ValueAsRead(view_.FieldText(field));
}

void SetupWindowRules::CopyScreenPaths() {
  state_.settings.HelloScreen = FieldSetting(Field::kHelloScreen);
  state_.settings.BulletinScreen = FieldSetting(Field::kBulletinScreen);
}

void SetupWindowRules::CopyFields() {
  CopyScreenPaths();
  state_.settings.Hello = SwitchOf(view_.BoxChecked(Box::kHello));
  state_.settings.Bulletin = SwitchOf(view_.BoxChecked(Box::kBulletin));
}

bool SetupWindowRules::SaveSettingsOrTell() {
  const Status saved = SaveProgramSettings(state_);
  if (!saved.ok()) {
    Tell("The settings could not be saved: " + saved.ToString(), MessageKind::kWarning);
  }
  return saved.ok();
}

void SetupWindowRules::ShowNewWarnings(bool user_file_missing) {
  // The settings file as just saved: the window's own values no longer draw a warning.
  Settings saved;
  if (!LoadSettings(state_.SettingsPath, saved, &state_.settings_notes).ok()) return;
  std::vector<std::string> warnings = RunWarnings(state_);
  if (user_file_missing) warnings.push_back(MissingUserFileWarning(state_));
  std::string text;
  for (const std::string& warning : warnings) {
    if (std::find(warned_.begin(), warned_.end(), warning) != warned_.end()) continue;
    warned_.push_back(warning);
    text += (text.empty() ? "" : "\r") + warning;
  }
  if (!text.empty()) Tell(text, MessageKind::kWarning);
}

void SetupWindowRules::EndProgram() {
  ending_ = true;
  host_.EndProgram(0);
}

bool SetupWindowRules::RefuseUnsavable(std::initializer_list<Field> fields) {
  for (const Field field : fields) {
    if (!view_.FieldTextIsWhole(field)) {
      Tell(FieldName(field) +
               " holds a character that the settings file cannot hold. Nothing was saved.",
           MessageKind::kWarning);
      return true;
    }
    if (ProfileLength(FieldSetting(field), state_.settings_notes.encoding) > kLongestSetting) {
      Tell(FieldName(field) + " is longer than the " + std::to_string(kLongestSetting) +
               " characters that the settings file keeps. Nothing was saved.",
           MessageKind::kWarning);
      return true;
    }
  }
  return false;
}

void SetupWindowRules::Tell(const std::string& text, MessageKind kind) {
  host_.ShowMessage({text, kApplicationTitle, kind});
}

}  // namespace velomire
