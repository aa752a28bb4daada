// The about box of Help, About: the program's title and version, a word of thanks and a button
// "Okay!" that closes it. It centres itself on the screen whenever it is shown.
#pragma once

#include <QDialog>
#include <string>

class QLabel;
class QPushButton;

namespace velomire {

class AboutBox : public QDialog {
 public:
  explicit AboutBox(const std::string& version, QWidget* parent = nullptr);

  QLabel* title_line() const { return title_line_; }
  QLabel* thanks_line() const { return thanks_line_; }
  QPushButton* okay_button() const { return okay_button_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QLabel* title_line_;
  QLabel* thanks_line_;
  QPushButton* okay_button_;
};

}  // namespace velomire
