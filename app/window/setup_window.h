// The setup window `stats`: the path of the BBS configuration file, the switch and path of each
// screen, the buttons "OK", "Cancel" and "Test", and the File and Help menus. Creating it runs
// its load step; everything it shows or ends goes through the WindowHost it is given.
#pragma once

#include <QLineEdit>
#include <QMainWindow>
#include <array>
#include <string>

#include "app/program_state.h"
#include "app/window_host.h"

class QAction;
class QCheckBox;
class QPushButton;

namespace velomire {

inline constexpr char kApplicationTitle[] = "Velomire";

// A one-line path field that selects its first 100 characters whenever it receives the focus.
class PathField : public QLineEdit {
 public:
  explicit PathField(QWidget* parent);

 protected:
  void focusInEvent(QFocusEvent* event) override;
};

class SetupWindow : public QMainWindow {
 public:
  enum Button { kOk = 0, kCancel = 1, kTest = 2 };

  // `state` and `host` must outlive the window.
  SetupWindow(ProgramState& state, WindowHost& host);

  PathField* txtdatfile() const { return txtdatfile_; }
  PathField* txthelloscreen() const { return txthelloscreen_; }
  PathField* txtbltscreen() const { return txtbltscreen_; }
  QCheckBox* chkhello() const { return chkhello_; }
  QCheckBox* chkblt() const { return chkblt_; }
  QPushButton* Command3D1(int index) const { return Command3D1_[index]; }
  QAction* mnuexit() const { return mnuexit_; }
  QAction* mnuabout() const { return mnuabout_; }
  QWidget* client_area() const { return centralWidget(); }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildControls();
  void BuildMenus();
  void LoadSetupWindow();
  void ShowVersionInCaption();

  bool CheckDatFile();
  void Command3D1Click(int index);
  void ClickOk();
  void ClickTest();
  void MnuExitClick();
  void MnuAboutClick();

  void CopyScreenPaths();
  void CopyFields();
  // SaveProgramSettings; a failure is shown. Returns whether the settings were saved.
  bool SaveSettingsOrTell();
  void EndProgram();
  void Tell(const std::string& text, MessageKind kind = MessageKind::kPlain);

  ProgramState& state_;
  WindowHost& host_;
  // Set once the program is ending, so that the close that follows saves nothing again.
  bool ending_ = false;

  PathField* txtdatfile_ = nullptr;
  PathField* txthelloscreen_ = nullptr;
  PathField* txtbltscreen_ = nullptr;
  QCheckBox* chkhello_ = nullptr;
  QCheckBox* chkblt_ = nullptr;
  std::array<QPushButton*, 3> Command3D1_{};
  QAction* mnuexit_ = nullptr;
  QAction* mnuabout_ = nullptr;
};

}  // namespace velomire
