#include "views/qt/window_entry.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "views/qt/qt_window_host.h"
#include "views/qt/setup_window.h"
#include "views/qt/velomire_icon.h"

namespace {

// Qt's messages while the application starts, shown only when it does start.
QByteArray held_messages;

// Qt ends the process when its platform plugin cannot start (no display, a display that cannot be
// reached, a missing plugin); the sysop gets one line that says what to do instead.
void HoldOrStop(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtFatalMsg) {
    std::fputs(velomire::kNoDisplayLine, stderr);
    std::_Exit(velomire::kExitNoDisplay);
  }
  held_messages += qFormatLogMessage(type, context, message).toLocal8Bit() + '\n';
}

}  // namespace

int VelomireRunSetupWindow(velomire::ProgramState* state, int argc, char** argv) {
  const QtMessageHandler previous = qInstallMessageHandler(HoldOrStop);
  QApplication application(argc, argv);
  qInstallMessageHandler(previous);
  std::fputs(held_messages.constData(), stderr);
  QApplication::setApplicationName(QString::fromLatin1(velomire::kApplicationTitle));
  QApplication::setWindowIcon(velomire::VelomireIcon());
  velomire::QtWindowHost host;
  velomire::SetupWindow stats(*state, host);
  host.set_owner(&stats);
  stats.show();
  return QApplication::exec();
}
