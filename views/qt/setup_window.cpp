/*
 * Builds the window row by row from the design table kControls, hands what the user does to
 * rules_, and carries out what the rules ask of the view. The constructor's order matters:
 * controls first, then menus, then the rules' load step, which works on widgets that must exist by
 * then. A row's position in the table gives its Field, Box or Button value, and that value also
 * indexes the arrays of widget pointers. Field texts pass between Qt strings and the settings'
 * bytes in the encoding recorded in state_.
 */
#include "views/qt/setup_window.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <limits>
#include <vector>

#include "views/qt/ansi_text.h"
#include "views/qt/layout.h"
#include "views/qt/velomire_icon.h"

namespace velomire {
namespace {

QColor ColourOf(const Colour& colour) { return QColor(colour.red, colour.green, colour.blue); }

// The classic 3-D colours the layout was drawn on: the panel, the labels and the buttons share
// the one button face.
QPalette ClassicPalette(QPalette palette) {
  palette.setColor(QPalette::Window, ColourOf(kButtonFace));
  palette.setColor(QPalette::Button, ColourOf(kButtonFace));
  palette.setColor(QPalette::Light, QColor(255, 255, 255));
  palette.setColor(QPalette::Midlight, QColor(223, 223, 223));
  palette.setColor(QPalette::Mid, QColor(160, 160, 160));
  palette.setColor(QPalette::Dark, QColor(128, 128, 128));
  palette.setColor(QPalette::Shadow, QColor(0, 0, 0));
  return palette;
}

QString Text(std::string_view text) { return DecodeAnsi(text); }

// Places `widget` where the design puts the control and gives it the control's name.
template <typename Widget>
Widget* Placed(Widget* widget, const ControlDesign& design) {
  // The geometry counts from the parent's corner, so the widget must already have the parent its
  // design is measured from.
  widget->setObjectName(Text(design.name));
  widget->setGeometry(ToPixels(design.twips));
  return widget;
}

// Starts from the widget's current palette, so only the Window role changes. Without auto-fill a
// plain child widget would leave its background to its parent.
void Fill(QWidget* widget, const QColor& colour) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, colour);
  widget->setPalette(palette);
  widget->setAutoFillBackground(true);
}

// The design's font, or the nearest the system has: Linux seldom has the design's faces, and the
// stand-ins are drawn to their measures.
QFont FontOf(const FontDesign& design, const QStringList& stand_ins) {
  QFont font;
  font.setFamilies(QStringList{Text(design.face)} + stand_ins);
  font.setPointSizeF(design.points);
  font.setBold(design.bold);
  font.setItalic(design.italic);
  return font;
}

}  // namespace

PathField::PathField(QWidget* parent, std::function<void()> on_focus)
    : QLineEdit(parent), on_focus_(std::move(on_focus)) {
  // QLineEdit stops at 32767 characters by default and would cut a longer text short.
  setMaxLength(std::numeric_limits<int>::max());
}

// The base class goes first because it may select the whole text when Tab brings the focus; a
// selection made by the callback then stands. The callback must not be empty, as calling an empty
// std::function throws.
void PathField::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  on_focus_();
}

// rules_ receives this window before the widget arrays below it are initialised, so nothing may go
// through the view until BuildControls has filled them.
SetupWindow::SetupWindow(ProgramState& state, WindowHost& host)
    : state_(state), rules_(state, *this, host) {
  setObjectName(QStringLiteral("stats"));
  // A fixed single border: no maximize button, as the window cannot be resized.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  setWindowIcon(VelomireIcon());
  setPalette(ClassicPalette(palette()));
  BuildControls();
  BuildMenus();
  rules_.Load();
  // The window is not shown yet; Qt remembers the choice and gives this field the focus once the
  // window becomes active.
  txtdatfile()->setFocus();
}

void SetupWindow::BuildControls() {
  auto* client = new QWidget(this);
  client->setFixedSize(ToPixels(kClientArea).size());
  Fill(client, ColourOf(kClientFill));
  client->setFont(FontOf(
      kControlFont, {QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Liberation Sans")}));
  setCentralWidget(client);

  // Labels, fields and boxes take the panel as their parent, so its row must come before theirs in
  // the table.
  QFrame* panel = nullptr;
  std::vector<QWidget*> tab_order;
  for (const ControlDesign& design : kControls) {
    // The loop variable has to be a reference: the index comes from the element's own address,
    // which a copy would not have. With the first field at index 4, for example, index 5 gives 5 -
    // 4 = 1, the second field.
    const auto index = static_cast<int>(&design - kControls);
    switch (design.kind) {
      case ControlKind::kPanel: {
        panel = Placed(new QFrame(client), design);
        panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
        panel->setLineWidth(2);
        Fill(panel, ColourOf(kButtonFace));
        // The heading has no fill of its own, so the panel's face shows through. Its width is read
        // from the panel, which Placed has already sized.
        auto* heading = new QLabel(Text(design.text), panel);
        heading->setObjectName(Text(design.name) + QStringLiteral(" heading"));
        heading->setFont(FontOf(kHeadingFont, {QStringLiteral("Liberation Serif")}));
        heading->setAlignment(Qt::AlignCenter);
        heading->setGeometry(0, 0, panel->width(), TwipsToPixels(kHeadingBandTwips));
        break;
      }
      case ControlKind::kLabel: {
        QLabel* label = Placed(new QLabel(Text(design.text), panel), design);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        Fill(label, ColourOf(kButtonFace));
        break;
      }
      case ControlKind::kField: {
        const auto field = static_cast<Field>(index - kFirstField);
        PathField* path =
            Placed(new PathField(panel, [this, field] { rules_.OnFieldFocus(field); }), design);
        fields_.at(static_cast<size_t>(field)) = path;
        tab_order.push_back(path);
        break;
      }
      case ControlKind::kBox: {
        const auto box = static_cast<Box>(index - kFirstBox);
        QCheckBox* check = Placed(new QCheckBox(panel), design);
        // Only the sysop's clicks: the load step runs the click behaviour itself.
        connect(check, &QCheckBox::clicked, this, [this, box] { rules_.OnBoxClick(box); });
        boxes_.at(static_cast<size_t>(box)) = check;
        tab_order.push_back(check);
        break;
      }
      case ControlKind::kButton: {
        const auto member = static_cast<Button>(index - kFirstButton);
        // Buttons are children of the client area, not the panel, so their places count from the
        // client's corner.
        QPushButton* button = Placed(new QPushButton(Text(design.text), client), design);
        // Neither Enter nor Escape may press a button.
        button->setAutoDefault(false);
        button->setDefault(false);
        connect(button, &QPushButton::clicked, this, [this, member] { rules_.OnButton(member); });
        Command3D1_.at(static_cast<size_t>(member)) = button;
        tab_order.push_back(button);
        break;
      }
    }
  }
  // Chains neighbours in table order, once all of them exist in the same window. Labels and the
  // panel are not in the list.
  for (size_t i = 1; i < tab_order.size(); ++i) setTabOrder(tab_order[i - 1], tab_order[i]);
}

void SetupWindow::BuildMenus() {
  // Qt's own menu bar everywhere, so that the client area below it keeps its place and size.
  menuBar()->setNativeMenuBar(false);
  QMenu* mnufile = menuBar()->addMenu(Text(kFileMenu.text));
  mnufile->setObjectName(Text(kFileMenu.name));
  mnuexit_ = mnufile->addAction(Text(kExitItem.text), this, [this] { rules_.OnFileExit(); });
  mnuexit_->setObjectName(Text(kExitItem.name));
  QMenu* mnuhelp = menuBar()->addMenu(Text(kHelpMenu.text));
  mnuhelp->setObjectName(Text(kHelpMenu.name));
  mnuabout_ = mnuhelp->addAction(Text(kAboutItem.text), this, [this] { rules_.OnAbout(); });
  mnuabout_->setObjectName(Text(kAboutItem.name));

  // The window takes the size its contents ask for: the fixed client area plus the menu bar.
  // Activating the layout now makes the position and size read below valid before the window is
  // shown.
  layout()->setSizeConstraint(QLayout::SetFixedSize);
  layout()->activate();
  const QRect client = ToPixels(kClientArea);
  // Shifts the window up by the menu bar's height so that the client area itself lands at its
  // design place. With a bar of 22 pixels and a client top of 100, the window's top goes to 78.
  setGeometry(QRect(client.topLeft() - centralWidget()->pos(), size()));
}

// An index outside 0 to 2 throws std::out_of_range; a negative one becomes a huge unsigned value
// and throws too.
QPushButton* SetupWindow::Command3D1(int index) const { return Command3D1_.at(index); }

PathField* SetupWindow::FieldAt(Field field) const {
  return fields_.at(static_cast<size_t>(field));
}

QCheckBox* SetupWindow::BoxAt(Box box) const { return boxes_.at(static_cast<size_t>(box)); }

// Read from the state at each call, so conversions follow the encoding it holds at that moment.
bool SetupWindow::SettingsAreUtf8() const {
  return NarrowTextIsUtf8(state_.settings_notes.encoding);
}

// Drops the loss flag; FieldTextIsWhole repeats the same conversion to tell whether the bytes
// returned here stand for the whole text.
std::string SetupWindow::FieldText(Field field) const {
  bool lossy = false;
  return EncodeSetting(FieldAt(field)->text(), SettingsAreUtf8(), lossy);
}

bool SetupWindow::FieldTextIsWhole(Field field) const {
  bool lossy = false;
  static_cast<void>(EncodeSetting(FieldAt(field)->text(), SettingsAreUtf8(), lossy));
  return !lossy;
}

void SetupWindow::SetFieldText(Field field, const std::string& text) {
  FieldAt(field)->setText(DecodeSetting(text, SettingsAreUtf8()));
}

void SetupWindow::EnableField(Field field, bool enabled) { FieldAt(field)->setEnabled(enabled); }

void SetupWindow::SelectInField(Field field, int start, int length) {
  // Start and length count QString's UTF-16 units, not bytes of the encoded text: an "é" is one
  // here but two bytes in UTF-8.
  FieldAt(field)->setSelection(start, length);
}

bool SetupWindow::BoxChecked(Box box) const { return BoxAt(box)->isChecked(); }

// setChecked does not emit clicked, so setting a box from the rules does not call OnBoxClick.
void SetupWindow::SetBoxChecked(Box box, bool checked) { BoxAt(box)->setChecked(checked); }

void SetupWindow::SetCaption(const std::string& caption) { setWindowTitle(DecodeMessage(caption)); }

void SetupWindow::closeEvent(QCloseEvent* event) {
  // The rules hear of the close while the window and its fields still exist; the close is then
  // accepted whatever they did.
  rules_.OnClose();
  event->accept();
}

}  // namespace velomire
