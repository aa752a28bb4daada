/*
 * Builds the setup window's controls and menus and joins them to rules_, which makes the
 * decisions. Focus, clicks, menu entries and closing are forwarded to rules_; in return it is
 * handed this window, whose methods read and set fields, boxes and caption by enum value. Text is
 * a QString in the widgets and ANSI bytes at those methods, converted on the way. Controls and
 * menus must both exist before the load step runs.
 */
#include "app/window/setup_window.h"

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

#include "app/window/ansi_text.h"
#include "app/window/layout.h"
#include "app/window/velomire_icon.h"

namespace velomire {
namespace {

// The band above the panel's first row, where its heading stands.
constexpr int kHeadingBand = TwipsToPixels(360);

// The classic 3-D colours the layout was drawn on: the panel, the labels and the buttons share
// the one button face.
const QColor kButtonFace(192, 192, 192);

// Only the face and bevel colours change; text and selection colours stay those of the palette
// passed in.
QPalette ClassicPalette(QPalette palette) {
  palette.setColor(QPalette::Window, kButtonFace);
  palette.setColor(QPalette::Button, kButtonFace);
  palette.setColor(QPalette::Light, QColor(255, 255, 255));
  palette.setColor(QPalette::Midlight, QColor(223, 223, 223));
  palette.setColor(QPalette::Mid, QColor(160, 160, 160));
  palette.setColor(QPalette::Dark, QColor(128, 128, 128));
  palette.setColor(QPalette::Shadow, QColor(0, 0, 0));
  return palette;
}

// Places `widget`, named `name`, where the layout table puts it.
template <typename Widget>
Widget* Placed(Widget* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  // The rectangle counts from the parent's corner, so the widget must already have its right
  // parent. A name the table lacks leaves the control without size.
  widget->setGeometry(PixelPlaceOf(name));
  return widget;
}

// Children without a Window colour of their own inherit this one: the check boxes take the panel's
// grey, not the dark blue of the client area behind it.
void Fill(QWidget* widget, const QColor& colour) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, colour);
  widget->setPalette(palette);
  widget->setAutoFillBackground(true);
}

// The families are tried in order, and the first one the system has is used.
QFont FontOf(const QStringList& families, double points, bool bold, bool italic) {
  QFont font;
  font.setFamilies(families);
  font.setPointSizeF(points);
  font.setBold(bold);
  font.setItalic(italic);
  return font;
}

// "MS Sans Serif" 8.25 point, or the nearest font the system has: the labels, fields and buttons.
QFont ControlFont() {
  return FontOf({"MS Sans Serif", "Microsoft Sans Serif", "Liberation Sans"}, 8.25, false, false);
}

QLabel* RowLabel(const char* text, const char* name, QWidget* panel) {
  QLabel* label = Placed(new QLabel(QString::fromLatin1(text), panel), name);
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  Fill(label, kButtonFace);
  return label;
}

}  // namespace

PathField::PathField(QWidget* parent, std::function<void()> on_focus)
    : QLineEdit(parent), on_focus_(std::move(on_focus)) {
  // QLineEdit stops at 32767 characters by default and would cut a longer text.
  setMaxLength(std::numeric_limits<int>::max());
}

void PathField::focusInEvent(QFocusEvent* event) {
  // The base class comes first: it selects the whole text when the focus arrives by Tab, which
  // would undo a selection made by on_focus_.
  QLineEdit::focusInEvent(event);
  on_focus_();
}

// rules_ receives *this before any control exists, so it must not call the window until Load.
SetupWindow::SetupWindow(ProgramState& state, WindowHost& host) : rules_(state, *this, host) {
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
  // The window is not shown yet, so this only picks the field that gets the focus, and with it
  // OnFieldFocus, once the window becomes active.
  txtdatfile()->setFocus();
}

// The panel and the buttons are children of the client area; labels, fields and boxes are children
// of the panel, and their places count from its corner.
void SetupWindow::BuildControls() {
  auto* client = new QWidget(this);
  client->setFixedSize(ToPixels(kClientArea).size());
  Fill(client, QColor(0, 0, 64));
  client->setFont(ControlFont());
  setCentralWidget(client);

  auto* panel = Placed(new QFrame(client), "Panel3D1");
  panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
  panel->setLineWidth(2);
  Fill(panel, kButtonFace);
  auto* heading = new QLabel(QStringLiteral("Velomire Setup"), panel);
  heading->setObjectName(QStringLiteral("Panel3D1 heading"));
  heading->setFont(FontOf({"Times New Roman", "Liberation Serif"}, 9.75, true, true));
  heading->setAlignment(Qt::AlignCenter);
  // Spans the panel's full width; with no fill of its own, the label leaves the raised edge
  // beneath it visible.
  heading->setGeometry(0, 0, panel->width(), kHeadingBand);

  RowLabel("Path\\Filename to Tarquel.DAT:", "Label2", panel);
  RowLabel("Path\\Filename of HELLO screen:", "Label1(1)", panel);
  RowLabel("Path\\Filename of Bulletin:", "Label1(2)", panel);

  // The order must follow Field: the index picks the name, and so the place, and is also the value
  // that OnFieldFocus and FieldAt use.
  const char* const field_names[] = {"txtdatfile", "txthelloscreen", "txtbltscreen"};
  for (size_t index = 0; index < fields_.size(); ++index) {
    const auto field = static_cast<Field>(index);
    fields_[index] = Placed(new PathField(panel, [this, field] { rules_.OnFieldFocus(field); }),
                            field_names[index]);
  }
  const char* const box_names[] = {"chkhello", "chkblt"};
  for (size_t index = 0; index < boxes_.size(); ++index) {
    const auto box = static_cast<Box>(index);
    boxes_[index] = Placed(new QCheckBox(panel), box_names[index]);
    // Only the sysop's clicks: the load step runs the click behaviour itself.
    connect(boxes_[index], &QCheckBox::clicked, this, [this, box] { rules_.OnBoxClick(box); });
  }

  // Captions and names follow Button: index 2 is "Test" and reaches OnButton as kTest.
  const char* const captions[] = {"OK", "Cancel", "Test"};
  const char* const names[] = {"Command3D1(0)", "Command3D1(1)", "Command3D1(2)"};
  for (size_t index = 0; index < Command3D1_.size(); ++index) {
    QPushButton* button =
        Placed(new QPushButton(QString::fromLatin1(captions[index]), client), names[index]);
    // Neither Enter nor Escape may press a button.
    button->setAutoDefault(false);
    button->setDefault(false);
    const auto member = static_cast<Button>(index);
    connect(button, &QPushButton::clicked, this, [this, member] { rules_.OnButton(member); });
    Command3D1_[index] = button;
  }

  QWidget* const tab_order[] = {fields_[0], fields_[1],     fields_[2],     boxes_[0],
                                boxes_[1],  Command3D1_[0], Command3D1_[1], Command3D1_[2]};
  // Each call puts one widget behind the one before it, so the pairs must run from front to back.
  for (size_t i = 1; i < std::size(tab_order); ++i) {
    setTabOrder(tab_order[i - 1], tab_order[i]);
  }
}

// Must follow BuildControls, since the placement at the end needs the central widget.
void SetupWindow::BuildMenus() {
  // Qt's own menu bar everywhere, so that the client area below it keeps its place and size.
  menuBar()->setNativeMenuBar(false);
  QMenu* mnufile = menuBar()->addMenu(QStringLiteral("&File"));
  mnufile->setObjectName(QStringLiteral("mnufile"));
  mnuexit_ = mnufile->addAction(QStringLiteral("E&xit"), this, [this] { rules_.OnFileExit(); });
  mnuexit_->setObjectName(QStringLiteral("mnuexit"));
  QMenu* mnuhelp = menuBar()->addMenu(QStringLiteral("&Help"));
  mnuhelp->setObjectName(QStringLiteral("mnuhelp"));
  mnuabout_ = mnuhelp->addAction(QStringLiteral("&About"), this, [this] { rules_.OnAbout(); });
  mnuabout_->setObjectName(QStringLiteral("mnuabout"));

  layout()->setSizeConstraint(QLayout::SetFixedSize);
  // Lays the window out now, before it is shown; pos() and size() below would otherwise not yet
  // allow for the menu bar.
  layout()->activate();
  const QRect client = ToPixels(kClientArea);
  // Puts the client area, not the window's corner, at the table's place: for (100, 80) and a menu
  // bar 22 pixels high, the window goes to (100, 58).
  setGeometry(QRect(client.topLeft() - centralWidget()->pos(), size()));
}

QPushButton* SetupWindow::Command3D1(int index) const { return Command3D1_.at(index); }

// The enum value is the index; one outside the array makes at() throw.
PathField* SetupWindow::FieldAt(Field field) const {
  return fields_.at(static_cast<size_t>(field));
}

QCheckBox* SetupWindow::BoxAt(Box box) const { return boxes_.at(static_cast<size_t>(box)); }

// A typed character that the code page lacks is returned as "?", while the field goes on showing
// it.
std::string SetupWindow::FieldText(Field field) const { return EncodeAnsi(FieldAt(field)->text()); }

void SetupWindow::SetFieldText(Field field, const std::string& text) {
  FieldAt(field)->setText(DecodeAnsi(text));
}

void SetupWindow::EnableField(Field field, bool enabled) { FieldAt(field)->setEnabled(enabled); }

// A length past the end stops at the end: 0 and 100 on a path of 12 characters select all 12.
void SetupWindow::SelectInField(Field field, int start, int length) {
  FieldAt(field)->setSelection(start, length);
}

bool SetupWindow::BoxChecked(Box box) const { return BoxAt(box)->isChecked(); }

// setChecked emits no clicked signal, so OnBoxClick does not run from here.
void SetupWindow::SetBoxChecked(Box box, bool checked) { BoxAt(box)->setChecked(checked); }

void SetupWindow::SetCaption(const std::string& caption) { setWindowTitle(DecodeAnsi(caption)); }

// The close is accepted whatever OnClose does, so it cannot keep the window open.
void SetupWindow::closeEvent(QCloseEvent* event) {
  rules_.OnClose();
  event->accept();
}

}  // namespace velomire
