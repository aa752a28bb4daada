// The about box: its two lines, the button that closes it, and its place in the middle of the
// screen.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include "views/qt/about_box.h"

namespace velomire {
namespace {

// Shows the box for version 0.1 and reads its texts, state and place off the real widgets, which
// Child finds by type and object name together. A miss is recorded with the name but does not end
// the test, since ASSERT_NE cannot be used in a function that returns a value.
template <typename Widget>
Widget* Child(const AboutBox& box, const char* name) {
  Widget* child = box.findChild<Widget*>(QString::fromLatin1(name));
  EXPECT_NE(child, nullptr) << name;
  return child;
}

TEST(AboutBoxTest, ShowsTheTitleLineAndTheQuotedThanks) {
  AboutBox box("0.1");
  EXPECT_EQ(Child<QLabel>(box, "title_line")->text(), "Velomire v0.1");
  EXPECT_EQ(Child<QLabel>(box, "thanks_line")->text(),
            "\"Thanks for using Velomire! I hope you find it useful.\"");
  EXPECT_EQ(Child<QPushButton>(box, "okay_button")->text(), "Okay!");
}

TEST(AboutBoxTest, OpensModalInTheMiddleOfTheScreenAndOkayClosesIt) {
  AboutBox box("0.1");
  box.open();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
  EXPECT_TRUE(box.isModal());
  const QPoint middle = box.screen()->availableGeometry().center();
  // The whole frame counts, title bar included. QRect::center() rounds to whole pixels, so one
  // pixel off across and one down, a length of 2, still passes.
  EXPECT_LE((box.frameGeometry().center() - middle).manhattanLength(), 2)
      << box.frameGeometry().center().x() << "," << box.frameGeometry().center().y();

  QTest::mouseClick(Child<QPushButton>(box, "okay_button"), Qt::LeftButton);

  EXPECT_FALSE(box.isVisible());
  EXPECT_EQ(box.result(), QDialog::Accepted);
}

}  // namespace
}  // namespace velomire
