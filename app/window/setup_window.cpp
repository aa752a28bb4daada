#include "app/window/setup_window.h"

#include <QAction>
#include <QApplication>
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

#include "app/generation.h"
#include "app/window/ansi_text.h"
#include "app/window/layout.h"
#include "app/window/velomire_icon.h"
#include "platform/input_file.h"

namespace velomire {
namespace {

constexpr char kWritten[] = " written to disk!";
constexpr int kSelectedOnFocus = 100;
// The band above the panel's first row, where its heading stands.
constexpr int kHeadingBand = TwipsToPixels(360);

// Places `widget`, named `name`, where the layout table puts it.
template <typename Widget>
Widget* Placed(Widget* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  widget->setGeometry(PixelPlaceOf(name));
  return widget;
}

void Fill(QWidget* widget, const QColor& colour) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, colour);
  widget->setPalette(palette);
  widget->setAutoFillBackground(true);
}

QColor ButtonFace() { return QApplication::palette().color(QPalette::Button); }

QFont FontOf(const QStringList& families, double points, bool bold, bool italic) {
  QFont font;
  font.setFamilies(families);
  font.setPointSizeF(points);
  font.setBold(bold);
  font.setItalic(italic);
  return font;
}

QLabel* RowLabel(const char* text, const char* name, const QColor& fill, QWidget* panel) {
  QLabel* label = Placed(new QLabel(QString::fromLatin1(text), panel), name);
  label->setFont(
      FontOf({"MS Sans Serif", "Microsoft Sans Serif", "Liberation Sans"}, 8.25, false, false));
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  Fill(label, fill);
  return label;
}

std::string Encoded(const QLineEdit* field) { return EncodeAnsi(field->text()); }

// One line per file of each enabled screen; each line ends in CR but the very last bulletin line.
std::string TestReport(const Settings& settings, const GeneratedScreens& screens) {
  std::string report;
  if (settings.Hello != 0) {
    report += settings.HelloScreen + kWritten + '\r';
    report += screens.HelloColourPath + kWritten + '\r';
  }
  if (settings.Bulletin != 0) {
    report += settings.BulletinScreen + kWritten + '\r';
    report += screens.BulletinColourPath + kWritten;
  }
  return report;
}

}  // namespace

PathField::PathField(QWidget* parent) : QLineEdit(parent) {
  setMaxLength(std::numeric_limits<int>::max());
}

void PathField::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  setSelection(0, kSelectedOnFocus);
}

SetupWindow::SetupWindow(ProgramState& state, WindowHost& host) : state_(state), host_(host) {
  setObjectName(QStringLiteral("stats"));
  // A fixed single border: no maximize button, as the window cannot be resized.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  setWindowTitle(QString::fromLatin1(kApplicationTitle));
  setWindowIcon(VelomireIcon());
  BuildControls();
  BuildMenus();
  LoadSetupWindow();
  txtdatfile_->setFocus();
}

void SetupWindow::BuildControls() {
  auto* client = new QWidget(this);
  client->setFixedSize(ToPixels(kClientArea).size());
  Fill(client, QColor(0, 0, 64));
  setCentralWidget(client);

  auto* panel = Placed(new QFrame(client), "Panel3D1");
  panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
  panel->setLineWidth(2);
  Fill(panel, ButtonFace());
  auto* heading = new QLabel(QStringLiteral("Velomire Setup"), panel);
  heading->setObjectName(QStringLiteral("Panel3D1 heading"));
  heading->setFont(FontOf({"Times New Roman", "Liberation Serif"}, 9.75, true, true));
  heading->setAlignment(Qt::AlignCenter);
  heading->setGeometry(0, 0, panel->width(), kHeadingBand);

  RowLabel("Path\\Filename to Tarquel.DAT:", "Label2", ButtonFace(), panel);
  RowLabel("Path\\Filename of HELLO screen:", "Label1(1)", QColor(192, 192, 192), panel);
  RowLabel("Path\\Filename of Bulletin:", "Label1(2)", QColor(192, 192, 192), panel);

  txtdatfile_ = Placed(new PathField(panel), "txtdatfile");
  txthelloscreen_ = Placed(new PathField(panel), "txthelloscreen");
  txtbltscreen_ = Placed(new PathField(panel), "txtbltscreen");
  chkhello_ = Placed(new QCheckBox(panel), "chkhello");
  chkblt_ = Placed(new QCheckBox(panel), "chkblt");
  // The click behaviour of a box: it runs on every change, by the user or by the load step.
  connect(chkhello_, &QCheckBox::toggled, txthelloscreen_, &QWidget::setEnabled);
  connect(chkblt_, &QCheckBox::toggled, txtbltscreen_, &QWidget::setEnabled);

  const char* const captions[] = {"OK", "Cancel", "Test"};
  const char* const names[] = {"Command3D1(0)", "Command3D1(1)", "Command3D1(2)"};
  for (int index = 0; index < 3; ++index) {
    QPushButton* button =
        Placed(new QPushButton(QString::fromLatin1(captions[index]), client), names[index]);
    // Neither Enter nor Escape may press a button.
    button->setAutoDefault(false);
    button->setDefault(false);
    connect(button, &QPushButton::clicked, this, [this, index] { Command3D1Click(index); });
    Command3D1_[index] = button;
  }

  QWidget* const tab_order[] = {txtdatfile_, txthelloscreen_, txtbltscreen_,  chkhello_,
                                chkblt_,     Command3D1_[0],  Command3D1_[1], Command3D1_[2]};
  for (size_t i = 1; i < std::size(tab_order); ++i) {
    setTabOrder(tab_order[i - 1], tab_order[i]);
  }
}

void SetupWindow::BuildMenus() {
  // Qt's own menu bar everywhere, so that the client area below it keeps its place and size.
  menuBar()->setNativeMenuBar(false);
  QMenu* mnufile = menuBar()->addMenu(QStringLiteral("&File"));
  mnufile->setObjectName(QStringLiteral("mnufile"));
  mnuexit_ = mnufile->addAction(QStringLiteral("E&xit"), this, [this] { MnuExitClick(); });
  mnuexit_->setObjectName(QStringLiteral("mnuexit"));
  QMenu* mnuhelp = menuBar()->addMenu(QStringLiteral("&Help"));
  mnuhelp->setObjectName(QStringLiteral("mnuhelp"));
  mnuabout_ = mnuhelp->addAction(QStringLiteral("&About"), this, [this] { MnuAboutClick(); });
  mnuabout_->setObjectName(QStringLiteral("mnuabout"));

  layout()->setSizeConstraint(QLayout::SetFixedSize);
  layout()->activate();
  const QRect client = ToPixels(kClientArea);
  setGeometry(QRect(client.topLeft() - centralWidget()->pos(), size()));
}

void SetupWindow::LoadSetupWindow() {
  const Settings& settings = state_.settings;
  if (settings.FirstRun != -1) {
    // A configuration that cannot be read leaves the BBS names empty; the window opens anyway.
    static_cast<void>(ReadBbsConfiguration(state_));
    ShowVersionInCaption();
  }
  txtdatfile_->setText(DecodeAnsi(settings.DatFile));
  txthelloscreen_->setText(DecodeAnsi(settings.HelloScreen));
  txtbltscreen_->setText(DecodeAnsi(settings.BulletinScreen));
  // Each box changes at least once and last to its saved switch, so that its field ends up
  // enabled exactly when the switch is on, whatever state the box was created in.
  chkhello_->setChecked(false);
  chkhello_->setChecked(true);
  chkblt_->setChecked(false);
  chkblt_->setChecked(true);
  chkhello_->setChecked(settings.Hello != 0);
  chkblt_->setChecked(settings.Bulletin != 0);
}

void SetupWindow::ShowVersionInCaption() {
  setWindowTitle(DecodeAnsi(std::string(kApplicationTitle) + " v" + state_.ProgramVersion));
}

bool SetupWindow::CheckDatFile() {
  Settings& settings = state_.settings;
  settings.DatFile = Encoded(txtdatfile_);
  InputFile file;
  if (file.Open(state_.Paths(), settings.DatFile).ok()) {
    settings.FirstRun = 0;
    return true;
  }
  Tell(settings.DatFile + " not found! Please try again");
  return false;
}

void SetupWindow::Command3D1Click(int index) {
  switch (index) {
    case kOk:
      ClickOk();
      break;
    case kCancel:
      EndProgram();
      break;
    case kTest:
      ClickTest();
      break;
  }
}

void SetupWindow::ClickOk() {
  if (!CheckDatFile()) return;
  static_cast<void>(ReadBbsConfiguration(state_));
  CopyFields();
  if (SaveSettingsOrTell()) EndProgram();
}

void SetupWindow::ClickTest() {
  if (!CheckDatFile()) {
    Tell(state_.settings.DatFile + " not found. Try again!");
    return;
  }
  static_cast<void>(ReadBbsConfiguration(state_));
  ShowVersionInCaption();
  CopyFields();
  // The screens do not depend on the settings file, so they are written even when it is not.
  SaveSettingsOrTell();
  GeneratedScreens generated;
  if (Status written = GenerateScreens(state_, generated); !written.ok()) {
    Tell("The screens could not be written: " + written.ToString(), MessageKind::kWarning);
    return;
  }
  host_.ShowMessage({TestReport(state_.settings, generated), "Done!", MessageKind::kPlain});
}

void SetupWindow::MnuExitClick() {
  CopyScreenPaths();
  SaveSettingsOrTell();
  EndProgram();
}

void SetupWindow::MnuAboutClick() { host_.ShowAbout(state_.ProgramVersion); }

void SetupWindow::closeEvent(QCloseEvent* event) {
  if (!ending_) {
    ending_ = true;
    CopyScreenPaths();
    SaveSettingsOrTell();
  }
  event->accept();
}

void SetupWindow::CopyScreenPaths() {
  state_.settings.HelloScreen = Encoded(txthelloscreen_);
  state_.settings.BulletinScreen = Encoded(txtbltscreen_);
}

void SetupWindow::CopyFields() {
  CopyScreenPaths();
  state_.settings.Hello = chkhello_->isChecked() ? -1 : 0;
  state_.settings.Bulletin = chkblt_->isChecked() ? -1 : 0;
}

bool SetupWindow::SaveSettingsOrTell() {
  const Status saved = SaveProgramSettings(state_);
  if (!saved.ok()) {
    Tell("The settings could not be saved: " + saved.ToString(), MessageKind::kWarning);
  }
  return saved.ok();
}

void SetupWindow::EndProgram() {
  ending_ = true;
  host_.EndProgram(0);
}

void SetupWindow::Tell(const std::string& text, MessageKind kind) {
  host_.ShowMessage({text, kApplicationTitle, kind});
}

}  // namespace velomire
