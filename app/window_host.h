// What the setup window asks of the program around it: showing a message, showing the about
// box, and ending the program. The program answers with real dialogs and by leaving its event
// loop (QtWindowHost); tests answer with a recorder.
#pragma once

#include <string>

namespace velomire {

enum class MessageKind {
  kPlain,    // an OK button and no icon
  kWarning,  // an OK button and the warning icon
};

struct Message {
  std::string text;  // ANSI bytes; a lone CR breaks the line
  std::string title;
  MessageKind kind = MessageKind::kPlain;

  friend bool operator==(const Message&, const Message&) = default;
};

class WindowHost {
 public:
  virtual ~WindowHost() = default;

  // Shows `message` modally and returns when the user has closed it.
  virtual void ShowMessage(const Message& message) = 0;
  // Shows the about box modally and returns when it is closed.
  virtual void ShowAbout(const std::string& version) = 0;
  // Ends the program as soon as the current event is done, with `exit_code`.
  virtual void EndProgram(int exit_code) = 0;
};

}  // namespace velomire
