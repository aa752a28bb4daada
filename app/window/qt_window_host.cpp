#include "app/window/qt_window_host.h"

#include <QCoreApplication>
#include <QMessageBox>

#include "app/window/about_box.h"
#include "app/window/ansi_text.h"

namespace velomire {

void QtWindowHost::ShowMessage(const Message& message) {
  // A message box breaks lines at LF only; the program's own texts break them with a lone CR.
  QString text = DecodeAnsi(message.text);
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  const QMessageBox::Icon icon =
      message.kind == MessageKind::kWarning ? QMessageBox::Warning : QMessageBox::NoIcon;
  QMessageBox box(icon, DecodeAnsi(message.title), text, QMessageBox::Ok, owner_);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

void QtWindowHost::ShowAbout(const std::string& version) {
  AboutBox box(version, owner_);
  box.exec();
}

void QtWindowHost::EndProgram(int exit_code) { QCoreApplication::exit(exit_code); }

}  // namespace velomire
