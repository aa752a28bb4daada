// The program's message boxes: their texts with the lines the program breaks, their icons, and a
// width that shows the whole title even when the text is empty.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include "views/qt/qt_window_host.h"

namespace velomire {
namespace {

struct Shown {
  QString title;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  int width = 0;
};

// Shows `message` through the host and closes the box once it is up, noting what it showed.
Shown ShowAndClose(const Message& message) {
  Shown shown;
  QTimer::singleShot(0, [&shown] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    shown = {box->windowTitle(), box->text(), box->icon(), box->width()};
    box->done(QMessageBox::Ok);
  });
  QtWindowHost host;
  host.ShowMessage(message);
  return shown;
}

TEST(QtWindowHostTest, AMessageBreaksItsLinesAtEachCarriageReturn) {
  const Shown shown = ShowAndClose({"c:\\hello1 written to disk!\rc:\\hello1c written to disk!\r",
                                    "Done!", MessageKind::kPlain});
  EXPECT_EQ(shown.text, "c:\\hello1 written to disk!\nc:\\hello1c written to disk!\n");
  EXPECT_EQ(shown.title, "Done!");
  EXPECT_EQ(shown.icon, QMessageBox::NoIcon);
  EXPECT_EQ(ShowAndClose({"why", "Velomire", MessageKind::kWarning}).icon, QMessageBox::Warning);
}

TEST(QtWindowHostTest, AnEmptyReportIsWideEnoughForItsTitle) {
  const Shown shown = ShowAndClose({"", "Done!", MessageKind::kPlain});
  QFont title_font = QApplication::font();
  title_font.setBold(true);
  EXPECT_GE(shown.width, QFontMetrics(title_font).horizontalAdvance("Done!") + 100);
}

}  // namespace
}  // namespace velomire
