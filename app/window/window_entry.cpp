/*
 * Creates the application, the host and the setup window, in that order, and runs the event loop
 * until it is told to exit.
 */
#include "app/window/window_entry.h"

#include <QApplication>

#include "app/window/qt_window_host.h"
#include "app/window/setup_window.h"
#include "app/window/velomire_icon.h"

int VelomireRunSetupWindow(velomire::ProgramState* state, int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QString::fromLatin1(velomire::kApplicationTitle));
  QApplication::setWindowIcon(velomire::VelomireIcon());
  velomire::QtWindowHost host;
  velomire::SetupWindow stats(*state, host);
  // The window's constructor needs the host, so the host can learn its owner only now.
  host.set_owner(&stats);
  stats.show();
  return QApplication::exec();
}
