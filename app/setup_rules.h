// The setup window's rules, without a toolkit: the load step, the check of the configuration
// path, the three buttons, File Exit, closing, Help About, which field each box enables, the
// selection on entering a field, the caption and the Test report. A view (the Qt window, the
// Win32 window, a test's recorder) shows what the rules set and reports what the sysop does.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "app/program_state.h"
#include "app/window_host.h"

namespace velomire {

inline constexpr char kApplicationTitle[] = "Velomire";

// The three path fields; their object names are txtdatfile, txthelloscreen and txtbltscreen.
enum class Field { kDatFile, kHelloScreen, kBulletinScreen };
// The two check boxes, chkhello and chkblt.
enum class Box { kHello, kBulletin };
// The members of Command3D1.
enum class Button { kOk = 0, kCancel = 1, kTest = 2 };

// What the rules ask of a window. Texts are ANSI bytes; a view converts them losslessly at its
// widgets. Setting a box or a text from here reports nothing back: the rules run the box's click
// behaviour themselves.
class SetupView {
 public:
  virtual ~SetupView() = default;

  virtual std::string FieldText(Field field) const = 0;
  // Whether every character the field shows has a place in the ANSI code page; FieldText gives
  // one that has none as "?".
  virtual bool FieldTextIsWhole(Field field) const = 0;
  virtual void SetFieldText(Field field, const std::string& text) = 0;
  virtual void EnableField(Field field, bool enabled) = 0;
  // Selects `length` characters from `start` (fewer when the text is shorter).
  virtual void SelectInField(Field field, int start, int length) = 0;
  virtual bool BoxChecked(Box box) const = 0;
  virtual void SetBoxChecked(Box box, bool checked) = 0;
  virtual void SetCaption(const std::string& caption) = 0;
};

class SetupWindowRules {
 public:
  // `state`, `view` and `host` must outlive the rules.
  SetupWindowRules(ProgramState& state, SetupView& view, WindowHost& host);

  // The load step: the caption and BBS names when the program has been set up, the fields and
  // boxes from the settings. Shows why the settings file could not be loaded, when it could not.
  void Load();

  // Whether the file that txtdatfile names opens; says so in a message when it does not.
  bool CheckDatFile();

  void OnButton(Button button);
  void OnOk();
  void OnCancel();
  void OnTest();
  void OnFileExit();
  // The platform's close request; the close is never refused.
  void OnClose();
  void OnAbout();
  // The box's state changed by the sysop (mouse or space bar).
  void OnBoxClick(Box box);
  // A path field received the focus.
  void OnFieldFocus(Field field);

 private:
  void ShowVersionInCaption();
  // Sets the box and runs its click behaviour, as a change by the sysop would.
  void ChangeBox(Box box, bool checked);
  // The field's text as the settings file gives it back once saved: without the blanks around
  // it and one pair of quotes (a path pasted as Explorer's "Copy as path" gives it).
  std::string FieldSetting(Field field) const;
  void CopyScreenPaths();
  void CopyFields();
  // SaveProgramSettings; a failure is shown. Returns whether the settings were saved.
  bool SaveSettingsOrTell();
  // The warnings of a run (RunWarnings, and the generation's missing user file) not shown before,
  // in one message.
  void ShowNewWarnings(bool user_file_missing);
  void EndProgram();
  // Tells of the first of `fields` whose text the settings file could not give back as it is,
  // and returns true; false when every one can be saved.
  bool RefuseUnsavable(std::initializer_list<Field> fields);
  void Tell(const std::string& text, MessageKind kind = MessageKind::kPlain);

  ProgramState& state_;
  SetupView& view_;
  WindowHost& host_;
  // Set once the program is ending, so that the close that follows saves nothing again.
  bool ending_ = false;
  // The warnings shown so far: each is shown once.
  std::vector<std::string> warned_;
};

}  // namespace velomire
