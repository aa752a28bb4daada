// What the real widgets of the setup window do, driven as the sysop drives them: mouse clicks on
// the buttons and boxes, keys for the focus, the menus, on a real BBS tree in a temporary
// directory. The rules behind them are tested without a toolkit in setup_rules_test.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <functional>

#include "tests/qt/window_test_support.h"

namespace velomire {
namespace {

using test::BbsTree;
using test::IniValue;
using test::RecordingHost;
using test::SavedSettings;

// Drives the shown window with simulated clicks and keys, then looks where the results land: in
// the widgets, in the bytes of the settings file and in what the RecordingHost noted. Open writes
// settings and hands over to OpenAsSaved, which starts up on whatever file is there; a test that
// has rewritten the file itself calls OpenAsSaved alone. A test may open several times: the state,
// the host's notes and the window are then new, while the tree and its files stay.
class SetupWindowTest : public ::testing::Test {
 protected:
  // Starts the program on the tree's settings, as start-up does.
  void Open(const SavedSettings& saved = {}) {
    tree_.WriteSettings(saved);
    OpenAsSaved();
  }
  void OpenAsSaved() {
    // The old window goes before the state and the host it was shown with are replaced under it.
    window_.reset();
    state_ = tree_.StartUpState();
    host_ = RecordingHost();
    window_ = test::ShowWindow(state_, host_);
  }

  void Click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton); }
  // The value of a Button is also the index of its control, so the enumeration has to keep the
  // order of the captions OK, Cancel and Test.
  void ClickButton(Button button) { Click(window_->Command3D1(static_cast<int>(button))); }

  BbsTree tree_;
  RecordingHost host_;
  ProgramState state_;
  std::unique_ptr<SetupWindow> window_;
};

TEST_F(SetupWindowTest, ButtonsMenusAndCloseReachTheirRules) {
  Open({.first_run = "-1"});
  ClickButton(Button::kTest);
  ASSERT_EQ(host_.messages.size(), 1u);
  EXPECT_EQ(host_.messages[0].title, "Done!");
  // After a first run opens, the title is plain "Velomire", as the load test below shows; the
  // version in it here comes from the Test button.
  EXPECT_EQ(window_->windowTitle(), "Velomire v0.1");
  EXPECT_TRUE(tree_.dir().Exists("screen/hello1c"));

  window_->mnuabout()->trigger();
  EXPECT_EQ(host_.about_versions, std::vector<std::string>{"0.1"});

  window_->txthelloscreen()->setText("c:\\closed");
  // Closing the window saves the typed path as File Exit does, but asks the host for no exit code,
  // which the empty list below confirms.
  EXPECT_TRUE(window_->close());
  EXPECT_EQ(IniValue(tree_.SettingsBytes(), "HelloScreen"), "c:\\closed");
  EXPECT_TRUE(host_.exit_codes.empty());

  struct Ending {
    const char* name;
    std::function<void()> act;
    bool saves;
  };
  const Ending endings[] = {
      {"OK", [this] { ClickButton(Button::kOk); }, true},
      {"Cancel", [this] { ClickButton(Button::kCancel); }, false},
      {"File Exit", [this] { window_->mnuexit()->trigger(); }, true},
  };
  for (const Ending& ending : endings) {
    SCOPED_TRACE(ending.name);
    // Writes the settings afresh and clears the host, so neither the path nor the exit code of the
    // ending before can pass for this one's.
    Open();
    window_->txtbltscreen()->setText("c:\\typed");
    ending.act();
    EXPECT_EQ(host_.exit_codes, std::vector<int>{0});
    // Compares two truth values: the typed path must be in the file after OK and File Exit and
    // must be absent after Cancel. The exit code is 0 in all three cases.
    EXPECT_EQ(IniValue(tree_.SettingsBytes(), "BulletinScreen") == "c:\\typed", ending.saves);
  }
}

TEST_F(SetupWindowTest, LoadStepShowsTheSavedEntriesInTheWidgets) {
  // The blank before the 0 is deliberate: the entry still has to read as off, which leaves the box
  // clear and its field disabled.
  Open({.hello = " 0", .bulletin = "-1"});
  EXPECT_EQ(window_->windowTitle(), "Velomire v0.1");
  EXPECT_EQ(window_->txtdatfile()->text().toStdString(), tree_.dat_file());
  EXPECT_EQ(window_->txtbltscreen()->text().toStdString(), tree_.bulletin_screen());
  EXPECT_FALSE(window_->chkhello()->isChecked());
  EXPECT_FALSE(window_->txthelloscreen()->isEnabled());
  EXPECT_TRUE(window_->chkblt()->isChecked());
  EXPECT_TRUE(window_->txtbltscreen()->isEnabled());

  // Swaps the two switches, so a field wired to the other one's entry fails in one of the two
  // openings. A first run also leaves the version out of the title.
  Open({.first_run = "-1", .hello = "-1", .bulletin = "0"});
  EXPECT_EQ(window_->windowTitle(), "Velomire");
  EXPECT_TRUE(window_->txthelloscreen()->isEnabled());
  EXPECT_FALSE(window_->txtbltscreen()->isEnabled());
}

TEST_F(SetupWindowTest, ClickingABoxSwitchesItsFieldButNotTheSavedSwitch) {
  Open();
  // Kept as bytes, so that even a rewrite with the same values in another layout would be noticed
  // at the end.
  const std::string before = tree_.SettingsBytes();
  Click(window_->chkhello());
  EXPECT_FALSE(window_->txthelloscreen()->isEnabled());
  EXPECT_TRUE(window_->txtbltscreen()->isEnabled());
  Click(window_->chkblt());
  EXPECT_FALSE(window_->txtbltscreen()->isEnabled());
  Click(window_->chkhello());
  EXPECT_TRUE(window_->txthelloscreen()->isEnabled());

  window_->chkblt()->setFocus();
  // The click above switched this box off, so Space must switch it on again and enable its field
  // with it.
  QTest::keyClick(window_->chkblt(), Qt::Key_Space);
  EXPECT_TRUE(window_->txtbltscreen()->isEnabled());
  EXPECT_EQ(state_.settings.Hello, -1);
  EXPECT_EQ(tree_.SettingsBytes(), before);
}

TEST_F(SetupWindowTest, TabVisitsTheControlsInOrderAndSkipsDisabledFields) {
  Open();
  // The window opens with the focus on txtdatfile and the list ends with it, so eight Tabs go once
  // round the ring and prove that it closes.
  const QWidget* const all[] = {window_->txthelloscreen(), window_->txtbltscreen(),
                                window_->chkhello(),       window_->chkblt(),
                                window_->Command3D1(0),    window_->Command3D1(1),
                                window_->Command3D1(2),    window_->txtdatfile()};
  EXPECT_EQ(QApplication::focusWidget(), window_->txtdatfile());
  for (const QWidget* expected : all) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), expected) << expected->objectName().toStdString();
  }

  // Switching HELLO off disables its field, so Tab from txtdatfile must pass over it to the
  // bulletin field.
  Click(window_->chkhello());
  window_->txtdatfile()->setFocus();
  QTest::keyClick(window_->txtdatfile(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), window_->txtbltscreen());
}

TEST_F(SetupWindowTest, AFieldSelectsItsFirstHundredCharactersWhenItGetsTheFocus) {
  Open();
  // Longer than the 100 characters a field selects, so the limit shows: the last 20 stay outside
  // the selection.
  const QString long_path = QString(120, QLatin1Char('p'));
  window_->txthelloscreen()->setText(long_path);
  EXPECT_EQ(window_->txtdatfile()->selectedText().toStdString(), tree_.dat_file())
      << "the window opens with the configuration path selected";

  // QLineEdit selects its whole text when Tab brings the focus; the field must end up with the
  // first 100 characters instead.
  QTest::keyClick(window_->txtdatfile(), Qt::Key_Tab);
  EXPECT_EQ(window_->txthelloscreen()->selectionStart(), 0);
  EXPECT_EQ(window_->txthelloscreen()->selectedText(), long_path.left(100));

  QTest::keyClick(window_->txthelloscreen(), Qt::Key_Tab);
  EXPECT_EQ(window_->txtbltscreen()->selectedText().toStdString(), tree_.bulletin_screen());
  QTest::keyClicks(window_->txtbltscreen(), "x");
  EXPECT_EQ(window_->txtbltscreen()->text(), "x") << "typing replaces the selection";

  // Focus given by the program, not by Tab, has to select in the same way.
  window_->txthelloscreen()->setFocus(Qt::OtherFocusReason);
  EXPECT_EQ(window_->txthelloscreen()->selectedText(), long_path.left(100));
}

TEST_F(SetupWindowTest, EnterAndEscapePressNoButton) {
  Open();
  // Tried from a field and from the OK button itself, where a key that pressed the focused button
  // would end the program. The casts give the list one common pointer type.
  for (QWidget* focus :
       {static_cast<QWidget*>(window_->txtdatfile()),
        static_cast<QWidget*>(window_->Command3D1(static_cast<int>(Button::kOk)))}) {
    focus->setFocus();
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
      QTest::keyClick(focus, key);
    }
  }
  // Test would leave a message, OK or Cancel an exit code, and an Escape that closed the window
  // would hide it, so these three checks cover each way a key could have acted.
  EXPECT_TRUE(host_.messages.empty());
  EXPECT_TRUE(host_.exit_codes.empty());
  EXPECT_TRUE(window_->isVisible());
}

TEST_F(SetupWindowTest, MenusOpenWithTheirAccessKeys) {
  Open();
  QTest::keyClick(window_.get(), Qt::Key_H, Qt::AltModifier);
  // The open menu is a popup of its own, and the second key has to be sent to it, not to the
  // window.
  QWidget* help = QApplication::activePopupWidget();
  ASSERT_NE(help, nullptr);
  QTest::keyClick(help, Qt::Key_A);
  EXPECT_EQ(host_.about_versions, std::vector<std::string>{"0.1"});

  QTest::keyClick(window_.get(), Qt::Key_F, Qt::AltModifier);
  QWidget* file = QApplication::activePopupWidget();
  ASSERT_NE(file, nullptr);
  QTest::keyClick(file, Qt::Key_X);
  EXPECT_EQ(host_.exit_codes, std::vector<int>{0});
}

TEST_F(SetupWindowTest, UneditedTextsAreSavedBackByteForByte) {
  // Bytes above 0x7f in code page 1252. Three of them, 0x81, 0x8d and 0x9d, have no character
  // there; they must show as the control characters of the same number so that they can be written
  // back unchanged.
  const std::string high = "\x80\x81\x8d\x9d\x9f\xa0\xe9\xfc\xff";
  Open({.dat_file = "c:\\tarquel\\" + high + ".dat",
        .hello_screen = "c:\\screen\\" + high,
        .bulletin_screen = "c:\\blt\\bday"});
  EXPECT_EQ(window_->txthelloscreen()->text(),
            QString::fromUtf8("c:\\screen\\€\u0081\u008d\u009dŸ\u00a0éüÿ"));
  // Getting the focus selects the old path, which is short enough to be selected whole, so the
  // first typed character replaces it.
  window_->txtbltscreen()->setFocus();
  for (const QChar typed : QString::fromUtf8("c:\\blt\\Grüße€")) {
    // The event's text carries the character, with no key code, so ü, ß and € arrive as they are.
    QTest::sendKeyEvent(QTest::Click, window_->txtbltscreen(), Qt::Key_unknown, QString(typed),
                        Qt::NoModifier);
  }

  window_->mnuexit()->trigger();

  const std::string saved = tree_.SettingsBytes();
  EXPECT_EQ(IniValue(saved, "HelloScreen"), "c:\\screen\\" + high);
  EXPECT_EQ(IniValue(saved, "DatFile"), "c:\\tarquel\\" + high + ".dat");
  // The e is written as \x65 because a plain e after \xdf would be read as a further hex digit of
  // that escape.
  EXPECT_EQ(IniValue(saved, "BulletinScreen"), "c:\\blt\\Gr\xfc\xdf\x65\x80");
}

TEST_F(SetupWindowTest, ACharacterOfNoWindowsCodePageIsRefusedBeforeAnythingIsSaved) {
  Open();
  const std::string before = tree_.SettingsBytes();
  window_->txthelloscreen()->setText(QString::fromUtf8("c:\\tarquel\\screen\\привет"));
  // A character that code page 1252 holds is no fault.
  window_->txtbltscreen()->setText(QString::fromUtf8("c:\\tarquel\\blt\\bd\u00e9"));
  // OK, Test and File Exit are each refused, which gives the three equal messages expected below.
  // Each names the HELLO field alone, as the é in the bulletin path can be saved.
  for (const Button button : {Button::kOk, Button::kTest}) ClickButton(button);
  window_->mnuexit()->trigger();
  const Message refused{
      "Path\\Filename of HELLO screen holds a character that the settings file cannot hold. "
      "Nothing was saved.",
      "Velomire", MessageKind::kWarning};
  EXPECT_EQ(host_.messages, (std::vector<Message>(3, refused)));
  EXPECT_TRUE(host_.exit_codes.empty());
  EXPECT_EQ(tree_.SettingsBytes(), before);

  // A refusal leaves nothing behind: once the text is corrected, the same window saves and exits.
  window_->txthelloscreen()->setText(QString::fromUtf8("c:\\tarquel\\screen\\h\u00e9llo"));
  window_->mnuexit()->trigger();
  EXPECT_EQ(host_.exit_codes, std::vector<int>{0});
  EXPECT_EQ(IniValue(tree_.SettingsBytes(), "HelloScreen"), "c:\\tarquel\\screen\\h\xe9llo");
  EXPECT_EQ(IniValue(tree_.SettingsBytes(), "BulletinScreen"), "c:\\tarquel\\blt\\bd\xe9");
}

// A UTF-8 or UTF-16 settings file holds Unicode: the fields show its characters as they are, and
// count the 99 the file keeps in characters, as the reader counts them.
TEST_F(SetupWindowTest, AUnicodeSettingsFileShowsAndKeepsItsCharacters) {
  // Builds a UTF-16 file with the low byte first, opened by the mark FF FE: É, U+00C9, becomes C9
  // 00.
  const auto utf16 = [](const std::string& utf8) {
    std::string bytes = "\xff\xfe";
    for (const char16_t unit : QString::fromStdString(utf8).toStdU16String()) {
      bytes += static_cast<char>(unit & 0xff);
      bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
  };
  const auto from_utf16 = [](const std::string& bytes) {
    std::u16string units;
    // Starts behind the two bytes of the mark. The casts to unsigned char matter where char is
    // signed: a byte such as E9 would otherwise turn negative and fill the high half of the unit
    // with ones.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
      units += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                     static_cast<unsigned char>(bytes[i + 1]) << 8);
    }
    return QString::fromStdU16String(units).toStdString();
  };
  const struct {
    const char* name;
    std::function<std::string(const std::string&)> encode;
    std::function<std::string(const std::string&)> decode;
  } encodings[] = {
      {"UTF-8", [](const std::string& text) { return "\xef\xbb\xbf" + text; },
       [](const std::string& bytes) { return bytes.substr(3); }},
      {"UTF-16", utf16, from_utf16},
  };
  std::string accents;
  // Each é takes two bytes in UTF-8, so 99 characters are 198 bytes, and a limit counted in bytes
  // would refuse this text.
  for (int i = 0; i < 99; ++i) accents += "\xc3\xa9";
  for (const auto& encoding : encodings) {
    SCOPED_TRACE(encoding.name);
    tree_.WriteSettings({.hello_screen = "c:\\H\xc3\x89LLO1"});
    test::WriteFile(tree_.settings_path(), encoding.encode(tree_.SettingsBytes()));
    // Open would write the settings again and undo the encoding just put on disk.
    OpenAsSaved();
    EXPECT_EQ(window_->txthelloscreen()->text(), QString::fromUtf8("c:\\HÉLLO1"));

    window_->txtbltscreen()->setText(QString::fromStdString(accents));
    window_->mnuexit()->trigger();
    EXPECT_TRUE(host_.messages.empty()) << host_.messages.front().text;
    const std::string saved = encoding.decode(tree_.SettingsBytes());
    EXPECT_EQ(IniValue(saved, "HelloScreen"), "c:\\H\xc3\x89LLO1");
    EXPECT_EQ(IniValue(saved, "BulletinScreen"), accents);

    // Starting again empties the host's messages, so the single one expected below belongs to the
    // text of 100 characters, one more than the file keeps.
    OpenAsSaved();
    window_->txtbltscreen()->setText(QString::fromStdString(accents + "\xc3\xa9"));
    window_->mnuexit()->trigger();
    ASSERT_EQ(host_.messages.size(), 1u);
    EXPECT_EQ(host_.messages[0].text,
              "Path\\Filename of Bulletin is longer than the 99 characters that the settings file "
              "keeps. Nothing was saved.");
  }
}

}  // namespace
}  // namespace velomire
