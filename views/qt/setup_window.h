// The setup window `stats` in Qt: the path of the BBS configuration file, the switch and path of
// each screen, the buttons "OK", "Cancel" and "Test", and the File and Help menus. It only shows
// what its SetupWindowRules set and reports what the sysop does to them; creating it runs their
// load step.
#pragma once

#include <QLineEdit>
#include <QMainWindow>
#include <array>
#include <functional>
#include <string>

#include "app/program_state.h"
#include "app/setup_rules.h"
#include "app/window_host.h"

class QAction;
class QCheckBox;
class QPushButton;

namespace velomire {

// A one-line path field that reports whenever it receives the focus.
class PathField : public QLineEdit {
 public:
  PathField(QWidget* parent, std::function<void()> on_focus);

 protected:
  void focusInEvent(QFocusEvent* event) override;

 private:
  std::function<void()> on_focus_;
};

class SetupWindow : public QMainWindow, public SetupView {
 public:
  // `state` and `host` must outlive the window.
  SetupWindow(ProgramState& state, WindowHost& host);

  PathField* txtdatfile() const { return FieldAt(Field::kDatFile); }
  PathField* txthelloscreen() const { return FieldAt(Field::kHelloScreen); }
  PathField* txtbltscreen() const { return FieldAt(Field::kBulletinScreen); }
  QCheckBox* chkhello() const { return BoxAt(Box::kHello); }
  QCheckBox* chkblt() const { return BoxAt(Box::kBulletin); }
  QPushButton* Command3D1(int index) const;
  QAction* mnuexit() const { return mnuexit_; }
  QAction* mnuabout() const { return mnuabout_; }

  std::string FieldText(Field field) const override;
  bool FieldTextIsWhole(Field field) const override;
  void SetFieldText(Field field, const std::string& text) override;
  void EnableField(Field field, bool enabled) override;
  void SelectInField(Field field, int start, int length) override;
  bool BoxChecked(Box box) const override;
  void SetBoxChecked(Box box, bool checked) override;
  void SetCaption(const std::string& caption) override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildControls();
  void BuildMenus();
  PathField* FieldAt(Field field) const;
  // Whether the settings' texts are UTF-8 (from a UTF-8 or UTF-16 settings file) rather than ANSI.
  bool SettingsAreUtf8() const;
  QCheckBox* BoxAt(Box box) const;

  const ProgramState& state_;
  SetupWindowRules rules_;
  std::array<PathField*, 3> fields_{};
  std::array<QCheckBox*, 2> boxes_{};
  std::array<QPushButton*, 3> Command3D1_{};
  QAction* mnuexit_ = nullptr;
  QAction* mnuabout_ = nullptr;
};

}  // namespace velomire
