// What the setup window looks like: every control at its place in twips, the fonts, colours,
// captions, menus and icon, and a window that cannot be resized.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <limits>

#include "app/setup_layout.h"
#include "tests/qt/window_test_support.h"
#include "views/qt/velomire_icon.h"

namespace velomire {
namespace {

// Shows the setup window anew for each test and compares it with fixed numbers. SetUp writes
// default settings, builds the start-up state from them and shows the window; the tests then reach
// the widgets by object name through Named, or through the window's own accessors. A Place is
// relative to its named parent, and 15 twips make one pixel. Where a property cannot prove what
// the user sees, such as uncut text or an even fill, the tests grab a picture and look at its
// pixels.
struct Place {
  const char* name;
  const char* parent;
  int left, top, width, height;  // twips
};

// The window's design, as drawn in twips.
const Place kPlaces[] = {
    {"Panel3D1", "client", 120, 180, 6675, 2295},
    {"Label2", "Panel3D1", 240, 420, 2835, 255},
    {"txtdatfile", "Panel3D1", 3600, 360, 2895, 285},
    {"Label1(1)", "Panel3D1", 240, 840, 2835, 255},
    {"chkhello", "Panel3D1", 3240, 780, 255, 315},
    {"txthelloscreen", "Panel3D1", 3600, 780, 2895, 285},
    {"Label1(2)", "Panel3D1", 240, 1260, 2835, 255},
    {"chkblt", "Panel3D1", 3240, 1200, 255, 315},
    {"txtbltscreen", "Panel3D1", 3600, 1200, 2895, 285},
    {"Command3D1(0)", "client", 1500, 2640, 1215, 375},
    {"Command3D1(1)", "client", 2880, 2640, 1215, 375},
    {"Command3D1(2)", "client", 4260, 2640, 1215, 375},
};

class LayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The settings must be on disk before StartUpState(), which reads them.
    tree_.WriteSettings({});
    state_ = tree_.StartUpState();
    window_ = test::ShowWindow(state_, host_);
  }

  // The default type accepts a widget of whatever class, enough for geometry and palette checks. A
  // missing name is recorded and comes back as null without ending the test, so the loops below
  // assert the pointer before they use it.
  template <typename Widget = QWidget>
  Widget* Named(const char* name) const {
    auto* widget = window_->findChild<Widget*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }

  test::BbsTree tree_;
  test::RecordingHost host_;
  ProgramState state_;
  // Declared last so that it is destroyed first, while the host and the state it was shown with
  // still exist.
  std::unique_ptr<SetupWindow> window_;
};

TEST_F(LayoutTest, EveryControlSitsAtItsTwipPlace) {
  for (const Place& place : kPlaces) {
    SCOPED_TRACE(place.name);
    QWidget* widget = Named(place.name);
    ASSERT_NE(widget, nullptr);
    // "client" is no object name but stands for the central widget. The string_view makes this a
    // comparison of characters; two plain char pointers would compare addresses.
    const QWidget* parent =
        std::string_view(place.parent) == "client" ? window_->centralWidget() : Named(place.parent);
    EXPECT_EQ(widget->parentWidget(), parent);
    // Each number in the table divides evenly by 15, so nothing is rounded: Label1(1) at 240, 840
    // with 2835 by 255 twips must lie at 16, 56 and measure 189 by 17 pixels.
    EXPECT_EQ(widget->geometry(),
              QRect(place.left / 15, place.top / 15, place.width / 15, place.height / 15));
  }
}

// The smallest rectangle that holds every pixel in which the two pictures differ.
QRect Difference(const QImage& image, const QImage& other) {
  // Starts as an empty rectangle, which adds nothing to a union. If no pixel differs it is
  // returned as it is, with left() at 0 and a width of 0, so a text that was not drawn at all
  // fails the caller's checks.
  QRect bounds;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixel(x, y) != other.pixel(x, y)) bounds |= QRect(x, y, 1, 1);
    }
  }
  return bounds;
}

// Run at QT_SCALE_FACTOR 1 and, by CTest, at 1.5 and 2: the picture of each control is in the
// display's pixels, and the text in it must be whole. Its ink is where the control's picture
// differs from the picture of the same control without a text.
TEST_F(LayoutTest, EveryLabelAndFieldShowsItsWholeTextAtTheDisplaysScale) {
  // Capitals, descenders and the bar reach to the top and bottom of the line, so a cut at either
  // edge touches the ink. The labels keep their own captions instead.
  const QString tall = QStringLiteral("C:\\TARQUEL\\Jgjpqy_|");
  for (const char* name : {"Label2", "Label1(1)", "Label1(2)", "txthelloscreen", "txtbltscreen"}) {
    SCOPED_TRACE(name);
    QWidget* widget = Named(name);
    ASSERT_NE(widget, nullptr);
    auto* label = qobject_cast<QLabel*>(widget);
    auto* field = qobject_cast<QLineEdit*>(widget);
    const QString text = label != nullptr ? label->text() : tall;
    const auto set_text = [&](const QString& shown) {
      label != nullptr ? label->setText(shown) : field->setText(shown);
    };
    set_text(text);
    const QImage image = widget->grab().toImage();
    set_text(QString());
    const QImage blank = widget->grab().toImage();
    set_text(text);
    const double scale = image.devicePixelRatio();
    // grab() gives device pixels while width() is in logical ones: a label 189 wide makes a
    // picture of 284 at scale 1.5, from 283.5 rounded.
    EXPECT_EQ(image.width(), qRound(widget->width() * scale));
    // A field's text stays off its frame, which is as wide as the space left of the text.
    const QRect ink = Difference(image, blank);
    // For a field the gap left of the ink is also asked for above and below it. In a picture 19
    // rows high with ink from column 3, the ink may reach row 15 at most, which leaves rows 16 to
    // 18 clear. A label needs just one clear row.
    const int margin = field != nullptr ? ink.left() : 1;
    EXPECT_GE(ink.left(), 1);
    EXPECT_GE(ink.top(), margin);
    EXPECT_LE(ink.bottom(), image.height() - 1 - margin) << "the text is cut at the bottom";
    // The font's advance is in logical pixels, hence the scale. Ink is a little narrower than the
    // advance because of the space beside the outer letters, so a tenth is allowed: an advance of
    // 150 at scale 2 needs 270 pixels of ink.
    EXPECT_GE(ink.width(), widget->fontMetrics().horizontalAdvance(text) * scale * 0.9);
  }
}

TEST_F(LayoutTest, TheClientAreaHasItsSizeAndPlaceAndTheWindowCannotBeResized) {
  EXPECT_EQ(window_->centralWidget()->size(), QSize(462, 212));
  EXPECT_EQ(window_->centralWidget()->mapToGlobal(QPoint(0, 0)), QPoint(43, 165));
  // Equal limits are what hold the size: the resize() below asks for 100 pixels more each way and
  // is clamped back.
  EXPECT_EQ(window_->minimumSize(), window_->maximumSize());
  const QSize fixed = window_->size();
  window_->resize(fixed + QSize(100, 100));
  EXPECT_EQ(window_->size(), fixed);
  EXPECT_FALSE(window_->windowFlags() & Qt::WindowMaximizeButtonHint);
}

TEST_F(LayoutTest, TheClientAreaIsDarkBlueAroundTheGreyPanel) {
  const QImage client = window_->centralWidget()->grab().toImage();
  EXPECT_EQ(client.pixelColor(2, 2), QColor(0, 0, 64));
  // The last pixel of the 462 by 212 area, so the blue must reach the far corner.
  EXPECT_EQ(client.pixelColor(461, 211), QColor(0, 0, 64));
  // The panel starts at 8, 12, so this looks at its own point 100, 140, below the last label,
  // which ends at row 100.
  EXPECT_EQ(client.pixelColor(8 + 100, 12 + 140), QColor(192, 192, 192));
}

TEST_F(LayoutTest, ThePanelAndItsLabelsShowOneGreyWithoutBands) {
  QWidget* panel = Named("Panel3D1");
  const QImage image = panel->grab().toImage();
  // Left of the labels' text, across the rows of all three labels and the gaps between them.
  const int x = TwipsToPixels(240) + 4;
  // Runs from row 28 to row 100, the first row of Label2 to the last of Label1(2). A label filled
  // in another shade than the panel would show as a band here.
  for (int y = TwipsToPixels(420); y < TwipsToPixels(1260 + 255); ++y) {
    EXPECT_EQ(image.pixelColor(x, y), QColor(192, 192, 192)) << "row " << y;
  }
  EXPECT_EQ(panel->palette().color(QPalette::Window), QColor(192, 192, 192));
  EXPECT_EQ(window_->Command3D1(0)->palette().color(QPalette::Button), QColor(192, 192, 192));
}

TEST_F(LayoutTest, PanelAndLabelsCarryTheirTextsFontsAndFills) {
  const auto* heading = Named<QLabel>("Panel3D1 heading");
  ASSERT_NE(heading, nullptr);
  EXPECT_EQ(heading->parentWidget(), Named("Panel3D1"));
  EXPECT_EQ(heading->text(), "Velomire Setup");
  EXPECT_EQ(heading->font().family(), "Times New Roman");
  // The sizes are fractions of a point, so they are read with pointSizeF(); pointSize() gives
  // whole numbers.
  EXPECT_DOUBLE_EQ(heading->font().pointSizeF(), 9.75);
  EXPECT_TRUE(heading->font().bold());
  EXPECT_TRUE(heading->font().italic());

  struct Row {
    const char* name;
    const char* text;
  };
  for (const Row& row : {Row{"Label2", "Path\\Filename to Tarquel.DAT:"},
                         Row{"Label1(1)", "Path\\Filename of HELLO screen:"},
                         Row{"Label1(2)", "Path\\Filename of Bulletin:"}}) {
    SCOPED_TRACE(row.name);
    const auto* label = Named<QLabel>(row.name);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), row.text);
    EXPECT_EQ(label->font().family(), "MS Sans Serif");
    EXPECT_DOUBLE_EQ(label->font().pointSizeF(), 8.25);
    EXPECT_FALSE(label->font().bold());
    // Masked, because the alignment may also carry a vertical flag.
    EXPECT_TRUE(label->alignment() & Qt::AlignRight);
    // Without this flag the label would not paint its Window colour, and the palette check below
    // would say nothing about the screen.
    EXPECT_TRUE(label->autoFillBackground());
    EXPECT_EQ(label->palette().color(QPalette::Window), QColor(192, 192, 192));
    EXPECT_EQ(label->focusPolicy(), Qt::NoFocus);
  }
  EXPECT_EQ(Named("Panel3D1")->focusPolicy(), Qt::NoFocus);
}

TEST_F(LayoutTest, FieldsBoxesAndButtons) {
  const QFont label_font = Named("Label2")->font();
  for (QLineEdit* field :
       {window_->txtdatfile(), window_->txthelloscreen(), window_->txtbltscreen()}) {
    // QLineEdit stops at 32767 characters unless told otherwise and would cut a longer text
    // silently.
    EXPECT_EQ(field->maxLength(), std::numeric_limits<int>::max());
    EXPECT_EQ(field->font(), label_font);
  }
  EXPECT_TRUE(window_->chkhello()->text().isEmpty());
  EXPECT_TRUE(window_->chkblt()->text().isEmpty());
  const char* const captions[] = {"OK", "Cancel", "Test"};
  for (int index = 0; index < 3; ++index) {
    const QPushButton* button = window_->Command3D1(index);
    EXPECT_EQ(button->text(), captions[index]);
    // With both flags off, Enter typed in a field finds no button to press.
    EXPECT_FALSE(button->isDefault());
    EXPECT_FALSE(button->autoDefault());
    EXPECT_EQ(button->parentWidget(), window_->centralWidget());
    EXPECT_EQ(button->font(), label_font);
  }
}

TEST_F(LayoutTest, MenusHaveAccessKeysAndNoShortcuts) {
  const QList<QAction*> menus = window_->menuBar()->actions();
  ASSERT_EQ(menus.size(), 2);
  EXPECT_EQ(menus[0]->text(), "&File");
  EXPECT_EQ(menus[1]->text(), "&Help");
  // Compares the whole list, so a second entry or a separator in the menu fails too.
  EXPECT_EQ(menus[0]->menu()->actions(), QList<QAction*>{window_->mnuexit()});
  EXPECT_EQ(menus[1]->menu()->actions(), QList<QAction*>{window_->mnuabout()});
  EXPECT_EQ(window_->mnuexit()->text(), "E&xit");
  EXPECT_EQ(window_->mnuabout()->text(), "&About");
  for (const QAction* action : {window_->mnuexit(), window_->mnuabout()}) {
    // The letters after & work in an open menu; an empty list here means that no key combination
    // triggers the action while the menu is closed.
    EXPECT_TRUE(action->shortcuts().isEmpty()) << action->text().toStdString();
  }
}

TEST_F(LayoutTest, TheIconIsTwoCarsRedAboveGreenInSixteenColours) {
  const QImage icon = VelomireIconImage();
  ASSERT_EQ(icon.size(), QSize(32, 32));
  QSet<QRgb> colours;
  int red_above = 0, green_above = 0, red_below = 0, green_below = 0;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      const QRgb pixel = icon.pixel(x, y);
      colours.insert(pixel);
      // An exact match including alpha, since qRgb() is fully opaque: a darker red or a half
      // transparent one is not counted.
      const bool red = pixel == qRgb(255, 0, 0);
      const bool green = pixel == qRgb(0, 255, 0);
      (y < 16 ? red_above : red_below) += red;
      (y < 16 ? green_above : green_below) += green;
    }
  }
  EXPECT_LE(colours.size(), 16);
  EXPECT_GT(red_above, 50);
  EXPECT_GT(green_below, 50);
  EXPECT_EQ(green_above, 0);
  EXPECT_LT(red_below, 5) << "only the green car's tail light";
  EXPECT_FALSE(window_->windowIcon().isNull());
  // Both sides are brought to one format first, because images of different formats compare
  // unequal even when their pixels look the same.
  EXPECT_EQ(window_->windowIcon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32),
            icon.convertToFormat(QImage::Format_ARGB32));
}

}  // namespace
}  // namespace velomire
