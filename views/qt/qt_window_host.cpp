#include "views/qt/qt_window_host.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QMessageBox>

#include "views/qt/about_box.h"
#include "views/qt/ansi_text.h"

namespace velomire {
namespace {

// Room in a title bar beside its text: the icon and the buttons a window manager puts there.
constexpr int kTitleBarControls = 128;

// A message box is only as wide as its text, so a short or empty text would cut its title short;
// a strut across the bottom of its grid keeps the box wide enough for the whole title.
void MakeRoomForTitle(QMessageBox& box) {
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  if (grid == nullptr) return;
  QFont title_font = box.font();
  title_font.setBold(true);
  const int width =
      QFontMetrics(title_font).horizontalAdvance(box.windowTitle()) + kTitleBarControls;
  grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                grid->rowCount(), 0, 1, grid->columnCount());
}

}  // namespace

void QtWindowHost::ShowMessage(const Message& message) {
  // A message box breaks lines at LF only; the program's own texts break them with a lone CR.
  QString text = DecodeMessage(message.text);
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  const QMessageBox::Icon icon =
      message.kind == MessageKind::kWarning ? QMessageBox::Warning : QMessageBox::NoIcon;
  QMessageBox box(icon, DecodeAnsi(message.title), text, QMessageBox::Ok, owner_);
  box.setTextFormat(Qt::PlainText);
  MakeRoomForTitle(box);
  box.exec();
}

void QtWindowHost::ShowAbout(const std::string& version) {
  AboutBox box(version, owner_);
  box.exec();
}

void QtWindowHost::EndProgram(int exit_code) { QCoreApplication::exit(exit_code); }

}  // namespace velomire
