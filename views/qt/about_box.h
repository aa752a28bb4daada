// The about box of Help, About: the program's title and version, a word of thanks and a button
// "Okay!" that closes it. It centres itself on the screen whenever it is shown.
#pragma once

#include <QDialog>
#include <string>

namespace velomire {

class AboutBox : public QDialog {
 public:
  // Its children are named "title_line", "thanks_line" and "okay_button".
  explicit AboutBox(const std::string& version, QWidget* parent = nullptr);

 protected:
  void showEvent(QShowEvent* event) override;
};

}  // namespace velomire
