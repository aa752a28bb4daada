// The program's answers to the setup window: real message boxes and the about box, modal over
// the window, and leaving the event loop to end the program.
#pragma once

#include "app/window_host.h"

class QWidget;

namespace velomire {

class QtWindowHost : public WindowHost {
 public:
  // The window the dialogs belong to; they are centred over it.
  void set_owner(QWidget* owner) { owner_ = owner; }

  void ShowMessage(const Message& message) override;
  void ShowAbout(const std::string& version) override;
  void EndProgram(int exit_code) override;

 private:
  QWidget* owner_ = nullptr;
};

}  // namespace velomire
