// The setup window's behaviours, driven as the sysop drives them: mouse clicks on the buttons and
// boxes, keys for the focus, the menu actions, on a real BBS tree in a temporary directory.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <ostream>

#include "app/window/ansi_text.h"
#include "settings/settings.h"
#include "tests/window/window_test_support.h"

namespace velomire {
namespace {

using test::BbsTree;
using test::IniValue;
using test::RecordingHost;
using test::SavedSettings;

// The title of the messages about failures. It stays without a version even when the window's own
// caption shows one.
constexpr char kAppTitle[] = "Velomire";

class SetupWindowTest : public ::testing::Test {
 protected:
  // Starts the program on the tree's settings, as start-up does.
  void Open(const SavedSettings& saved = {}) {
    // Replaces the settings file as a whole, so a test that has put its own bytes there calls
    // OpenAsSaved instead.
    tree_.WriteSettings(saved);
    OpenAsSaved();
  }
  void OpenAsSaved() {
    state_ = tree_.StartUpState();
    // On a second call the new window is up before the assignment destroys the old one, and for
    // that moment both stand on the same state.
    window_ = test::ShowWindow(state_, host_);
  }

  void Click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton); }
  void ClickButton(int index) { Click(window_->Command3D1(index)); }

  // Builds the text the Test button reports. Each screen gives two lines, the plain file and its
  // colour copy with "c" added to the name. The lines end in \r except the last bulletin line, so
  // a report of the hello screen alone ends in \r and one with both switches off is empty.
  std::string Report(bool hello, bool bulletin) const {
    std::string report;
    if (hello) {
      report += tree_.hello_screen() + " written to disk!\r";
      report += tree_.hello_screen() + "c written to disk!\r";
    }
    if (bulletin) {
      report += tree_.bulletin_screen() + " written to disk!\r";
      report += tree_.bulletin_screen() + "c written to disk!";
    }
    return report;
  }

  // Names the entries of the two screen folders, those of blt with their folder in front. A result
  // of just ".keep" and "blt/.keep" therefore means that no screen was written.
  std::vector<std::string> ScreenFiles() const {
    std::vector<std::string> files = tree_.dir().List("screen");
    for (const std::string& name : tree_.dir().List("blt")) files.push_back("blt/" + name);
    return files;
  }

  BbsTree tree_;
  RecordingHost host_;
  ProgramState state_;
  // Declared last so that it is destroyed first, while the state it works on and the host it
  // reports to still exist.
  std::unique_ptr<SetupWindow> window_;
};

TEST_F(SetupWindowTest, OkWithAGoodPathSavesEveryEntryAndEnds) {
  Open({.first_run = "-1"});
  // A copy under another path, so that the saved DatFile shows the field was taken over and not
  // the path the window opened with.
  const std::string dat_file =
      tree_.dir().Write("other/tarquel.dat", tree_.dir().Read("bbs/tarquel.dat"));
  window_->txtdatfile()->setText(QString::fromStdString(dat_file));
  window_->txtbltscreen()->setText(QString::fromStdString(tree_.dir().At("blt/other")));
  // The box starts checked, so this click turns the hello screen off.
  Click(window_->chkhello());

  ClickButton(SetupWindow::kOk);

  EXPECT_EQ(host_.exit_codes, std::vector<int>{0});
  EXPECT_TRUE(host_.messages.empty());
  const std::string saved = tree_.SettingsBytes();
  // The zero is saved with a leading space in the place of a sign, while a set switch is saved as
  // "-1".
  EXPECT_EQ(IniValue(saved, "FirstRun"), " 0");
  EXPECT_EQ(IniValue(saved, "DatFile"), dat_file);
  EXPECT_EQ(IniValue(saved, "Hello"), " 0");
  EXPECT_EQ(IniValue(saved, "HelloScreen"), tree_.hello_screen());
  EXPECT_EQ(IniValue(saved, "Bulletin"), "-1");
  EXPECT_EQ(IniValue(saved, "BulletinScreen"), tree_.dir().At("blt/other"));
  // With FirstRun at -1 nothing was read when the window opened, so these names come from the file
  // that OK itself read.
  EXPECT_EQ(IniValue(saved, "SysopFirst"), "Pat");
  EXPECT_EQ(IniValue(saved, "SysopLast"), "Doe");
  EXPECT_EQ(IniValue(saved, "BBSName"), "Example Board");
  // OK saves the settings but writes no screens.
  EXPECT_EQ(ScreenFiles(), (std::vector<std::string>{".keep", "blt/.keep"}));
}

TEST_F(SetupWindowTest, OkWithABadPathTellsAndKeepsEverything) {
  const std::string missing = tree_.dir().At("nowhere/tarquel.dat");
  for (const std::string& dat_file : {missing, std::string()}) {
    SCOPED_TRACE(dat_file);
    // Writes the settings anew for each path, so the second round does not start from what the
    // first left behind.
    Open({.first_run = "-1"});
    const std::string before = tree_.SettingsBytes();
    // The host outlives the round, and a message of the first path would otherwise be counted for
    // the second.
    host_.messages.clear();
    window_->txtdatfile()->setText(QString::fromStdString(dat_file));

    ClickButton(SetupWindow::kOk);

    // The path is put in front as it stands, so for the empty one the message starts with the
    // space before "not".
    EXPECT_EQ(host_.messages, (std::vector<Message>{{dat_file + " not found! Please try again",
                                                     kAppTitle, MessageKind::kPlain}}));
    EXPECT_TRUE(host_.exit_codes.empty());
    EXPECT_EQ(tree_.SettingsBytes(), before);
    // The rejected path stays in the state in memory although the file on disk is untouched.
    // FirstRun keeps its -1 there too, so the program still counts as not set up.
    EXPECT_EQ(state_.settings.DatFile, dat_file);
    EXPECT_EQ(state_.settings.FirstRun, -1);
    EXPECT_TRUE(window_->isVisible());
  }
}

TEST_F(SetupWindowTest, CancelEndsAndLeavesTheSettingsFileByteForByte) {
  tree_.WriteSettings({});
  // The added line gives the file content that WriteSettings did not produce, so a file written
  // afresh from the settings would differ from it.
  const std::string before = tree_.SettingsBytes() + "; kept as the sysop wrote it\r\n";
  test::WriteFile(tree_.settings_path(), before);
  // Open would write the settings again and lose the added line.
  OpenAsSaved();
  window_->txtdatfile()->setText("elsewhere");
  window_->txthelloscreen()->setText("changed");
  Click(window_->chkblt());

  ClickButton(SetupWindow::kCancel);
  // Closing a window saves its two screen paths when nothing has ended the program yet. After
  // Cancel it must not, or "changed" would reach the file here, and a second exit code would show
  // in the list below.
  window_->close();

  EXPECT_EQ(host_.exit_codes, std::vector<int>{0});
  EXPECT_EQ(tree_.SettingsBytes(), before);
  EXPECT_EQ(ScreenFiles(), (std::vector<std::string>{".keep", "blt/.keep"}));
}

TEST_F(SetupWindowTest, TestTwiceWritesTheSameScreensAndReport) {
  Open({.first_run = "-1"});
  // No version yet, because FirstRun is still -1. The first good Test clears it and the caption
  // gains the version, as checked further down.
  EXPECT_EQ(window_->windowTitle(), "Velomire");

  ClickButton(SetupWindow::kTest);
  // The four files are kept from the first run, so that a second run which appended to them, or
  // wrote them differently, would show.
  const std::string hello = test::ReadFile(tree_.hello_screen());
  const std::string hello_colour = test::ReadFile(tree_.hello_screen() + "c");
  const std::string bulletin = test::ReadFile(tree_.bulletin_screen());
  const std::string bulletin_colour = test::ReadFile(tree_.bulletin_screen() + "c");
  ClickButton(SetupWindow::kTest);

  const Message done = {Report(true, true), "Done!", MessageKind::kPlain};
  EXPECT_EQ(host_.messages, (std::vector<Message>{done, done}));
  // Makes sure that the comparisons below are not between two empty screens.
  EXPECT_NE(hello.find("USER ONE"), std::string::npos) << test::Visible(hello);
  EXPECT_EQ(test::ReadFile(tree_.hello_screen()), hello);
  EXPECT_EQ(test::ReadFile(tree_.hello_screen() + "c"), hello_colour);
  EXPECT_EQ(test::ReadFile(tree_.bulletin_screen()), bulletin);
  EXPECT_EQ(test::ReadFile(tree_.bulletin_screen() + "c"), bulletin_colour);
  EXPECT_EQ(window_->windowTitle(), "Velomire v0.1");
  EXPECT_EQ(IniValue(tree_.SettingsBytes(), "FirstRun"), " 0");
  EXPECT_EQ(IniValue(tree_.SettingsBytes(), "BBSName"), "Example Board");
  EXPECT_TRUE(host_.exit_codes.empty());
}

TEST_F(SetupWindowTest, TestReportsTheFilesOfEachScreenThatIsOn) {
  struct Case {
    bool hello;
    bool bulletin;
    // The saved texts of the switches differ when off: Hello is " 0" with a leading space,
    // Bulletin is "0" without one. Both are "-1" when on.
    const char* hello_saved;
    const char* bulletin_saved;
  };
  for (const Case& c : {Case{true, false, "-1", "0"}, Case{false, true, " 0", "-1"},
                        Case{false, false, " 0", "0"}}) {
    SCOPED_TRACE(std::string(c.hello_saved) + "/" + c.bulletin_saved);
    // Each case has a tree and a host of its own instead of the fixture's, so a screen written by
    // an earlier case cannot make a later check of the files pass or fail.
    BbsTree tree;
    RecordingHost host;
    tree.WriteSettings({});
    ProgramState state = tree.StartUpState();
    auto window = test::ShowWindow(state, host);
    // Both boxes start checked, so just the ones that the case wants off are clicked.
    if (!c.hello) Click(window->chkhello());
    if (!c.bulletin) Click(window->chkblt());

    Click(window->Command3D1(SetupWindow::kTest));

    std::string report;
    if (c.hello)
      report += tree.hello_screen() + " written to disk!\r" + tree.hello_screen() +
                "c written to disk!\r";
    if (c.bulletin)
      report += tree.bulletin_screen() + " written to disk!\r" + tree.bulletin_screen() +
                "c written to disk!";
    // With both switches off the report is empty, yet the "Done!" message still comes.
    EXPECT_EQ(host.messages, (std::vector<Message>{{report, "Done!", MessageKind::kPlain}}));
    EXPECT_EQ(tree.dir().Exists("screen/hello1"), c.hello);
    EXPECT_EQ(tree.dir().Exists("blt/bday"), c.bulletin);
    EXPECT_EQ(IniValue(tree.SettingsBytes(), "Hello"), c.hello_saved);
    EXPECT_EQ(IniValue(tree.SettingsBytes(), "Bulletin"), c.bulletin_saved);
  }
}

TEST_F(SetupWindowTest, TestWithABadPathShowsTwoMessagesAndSavesNothing) {
  Open({.first_run = "-1"});
  const std::string before = tree_.SettingsBytes();
  const std::string missing = tree_.dir().At("nowhere.dat");
  window_->txtdatfile()->setText(QString::fromStdString(missing));

  ClickButton(SetupWindow::kTest);

  // The order matters: first the message that OK gives for a bad path, then a second one of Test's
  // own with slightly different words.
  EXPECT_EQ(host_.messages,
            (std::vector<Message>{
                {missing + " not found! Please try again", kAppTitle, MessageKind::kPlain},
                {missing + " not found. Try again!", kAppTitle, MessageKind::kPlain}}));
  EXPECT_EQ(window_->windowTitle(), "Velomire");
  EXPECT_EQ(tree_.SettingsBytes(), before);
  EXPECT_EQ(ScreenFiles(), (std::vector<std::string>{".keep", "blt/.keep"}));
}

TEST_F(SetupWindowTest, TestThatCannotWriteAScreenTellsWhyAndKeepsTheOldScreens) {
  // The hello screen's folder does not exist, so its file cannot be created, while the bulletin's
  // path is good.
  Open({.hello_screen = tree_.dir().At("missing-folder/hello1")});
  test::WriteFile(tree_.bulletin_screen(), "old bulletin");

  ClickButton(SetupWindow::kTest);

  ASSERT_EQ(host_.messages.size(), 1u);
  const Message& told = host_.messages[0];
  EXPECT_EQ(told.kind, MessageKind::kWarning);
  EXPECT_EQ(told.title, kAppTitle);
  // A search backwards from position 0 can match at the start alone, so this asks whether the text
  // begins with the phrase.
  EXPECT_EQ(told.text.rfind("The screens could not be written: ", 0), 0u) << told.text;
  EXPECT_NE(told.text.find("missing-folder"), std::string::npos) << told.text;
  EXPECT_NE(told.text.find("No such file or directory"), std::string::npos) << told.text;
  // The failure of one screen leaves the other alone: the old bulletin keeps its bytes and no
  // colour copy appears beside it.
  EXPECT_EQ(test::ReadFile(tree_.bulletin_screen()), "old bulletin");
  EXPECT_FALSE(tree_.dir().Exists("blt/bdayc"));
  EXPECT_TRUE(host_.exit_codes.empty());
  EXPECT_TRUE(window_->isVisible());
}

TEST_F(SetupWindowTest, FileExitSavesTheTwoScreenPathsOnly) {
  // A FirstRun of 1 is neither of the usual values, so finding it again after the exit shows that
  // it was carried over and not set to 0 as OK does.
  Open({.first_run = "1"});
  window_->txtdatfile()->setText("c:\\changed.dat");
  window_->txthelloscreen()->setText("c:\\hello2");
  window_->txtbltscreen()->setText("c:\\bday2");
  Click(window_->chkhello());
  Click(window_->chkblt());

  window_->mnuexit()->trigger();

  EXPECT_EQ(host_.exit_codes, std::vector<int>{0});
  const std::string saved = tree_.SettingsBytes();
  EXPECT_EQ(IniValue(saved, "HelloScreen"), "c:\\hello2");
  EXPECT_EQ(IniValue(saved, "BulletinScreen"), "c:\\bday2");
  // The edited path is dropped without a check or a message, and the switches below keep their
  // saved "-1" although both boxes were clicked off.
  EXPECT_EQ(IniValue(saved, "DatFile"), tree_.dat_file());
  // The file held "1" and now holds " 1": the number was written again in the form with a place
  // for the sign.
  EXPECT_EQ(IniValue(saved, "FirstRun"), " 1");
  EXPECT_EQ(IniValue(saved, "Hello"), "-1");
  EXPECT_EQ(IniValue(saved, "Bulletin"), "-1");
  // The load step read the configuration, so its names are recorded.
  EXPECT_EQ(IniValue(saved, "BBSName"), "Example Board");
}

TEST_F(SetupWindowTest, ClosingTheWindowSavesLikeFileExit) {
  Open({.first_run = "-1", .hello = " 0"});
  window_->txtdatfile()->setText("c:\\changed.dat");
  window_->txtbltscreen()->setText("c:\\bday2");

  EXPECT_TRUE(window_->close());

  const std::string saved = tree_.SettingsBytes();
  EXPECT_EQ(IniValue(saved, "BulletinScreen"), "c:\\bday2");
  EXPECT_EQ(IniValue(saved, "HelloScreen"), tree_.hello_screen());
  EXPECT_EQ(IniValue(saved, "DatFile"), tree_.dat_file());
  EXPECT_EQ(IniValue(saved, "FirstRun"), "-1");
  EXPECT_EQ(IniValue(saved, "Hello"), " 0");
  // With FirstRun at -1 the load step reads no configuration, so there is no name to record,
  // unlike after File, Exit above.
  EXPECT_EQ(IniValue(saved, "BBSName"), "");
}

TEST_F(SetupWindowTest, NothingIsSavedAgainWhenTheWindowClosesAfterAnEnd) {
  // Cancel is left to its own test, which closes the window after it in the same way.
  const std::function<void(SetupWindow&)> ends[] = {
      [this](SetupWindow& w) { Click(w.Command3D1(SetupWindow::kOk)); },
      [](SetupWindow& w) { w.mnuexit()->trigger(); },
  };
  for (const auto& end : ends) {
    // Puts real settings back in place of the marker that the round before left in the file.
    Open();
    end(*window_);
    ASSERT_FALSE(host_.exit_codes.empty());
    // What the file holds now must survive the close that ending the event loop brings.
    test::WriteFile(tree_.settings_path(), "marker");
    // Gives the close a changed path that it would save if the end had not been noted.
    window_->txthelloscreen()->setText("c:\\late");
    EXPECT_TRUE(window_->close());
    EXPECT_EQ(tree_.SettingsBytes(), "marker");
  }
}

TEST_F(SetupWindowTest, ASettingsFileThatCannotBeWrittenIsReported) {
  // Puts an empty directory where the file was. Opening that for writing fails for every user,
  // whereas taking away the write permission would not stop an administrator.
  const auto make_unwritable = [this] {
    std::filesystem::remove(tree_.settings_path());
    std::filesystem::create_directory(tree_.settings_path());
  };
  const auto expect_told = [this](size_t index) {
    // A failed assertion leaves this lambda but not the test, and it keeps the index below within
    // the messages.
    ASSERT_GT(host_.messages.size(), index);
    const Message& told = host_.messages[index];
    EXPECT_EQ(told.kind, MessageKind::kWarning);
    EXPECT_EQ(told.title, kAppTitle);
    EXPECT_EQ(told.text.rfind("The settings could not be saved: " + tree_.settings_path(), 0), 0u)
        << told.text;
  };

  Open();
  make_unwritable();
  ClickButton(SetupWindow::kOk);
  expect_told(0);
  EXPECT_TRUE(host_.exit_codes.empty()) << "OK keeps the window open when nothing was saved";
  EXPECT_TRUE(window_->isVisible());

  // Test goes on after the failed save, so it adds two messages: the warning at index 1 and the
  // report at index 2. The next warning, from File, Exit, is then at index 3.
  ClickButton(SetupWindow::kTest);
  expect_told(1);
  ASSERT_EQ(host_.messages.size(), 3u) << "the screens are written all the same";
  EXPECT_EQ(host_.messages[2].title, "Done!");

  window_->mnuexit()->trigger();
  expect_told(3);
  // Unlike OK, File, Exit ends the program even though the save failed.
  EXPECT_EQ(host_.exit_codes, std::vector<int>{0});

  // Removes the directory made above, since Open needs to write a file at that path.
  std::filesystem::remove(tree_.settings_path());
  Open();
  make_unwritable();
  host_.messages.clear();
  // The close is accepted in spite of the failed save, so the sysop is told but not held in the
  // window.
  EXPECT_TRUE(window_->close());
  expect_told(0);
}

// One FirstRun value as it stands in the file, with the caption and the board name that must
// follow from it.
struct LoadCase {
  const char* first_run;
  const char* caption;
  const char* bbs_name;
};

// GoogleTest finds this through the namespace of LoadCase, so it has to stay in the same one.
// Without it a failing case would be shown as raw bytes.
void PrintTo(const LoadCase& c, std::ostream* out) { *out << "FirstRun=" << c.first_run; }

// Adds the parameter to the existing fixture, which keeps the plain tests above free of one.
class LoadStepTest : public SetupWindowTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(LoadStepTest, ReadsTheConfigurationAndShowsTheVersionOnlyWhenSetUp) {
  Open({.first_run = GetParam().first_run});
  EXPECT_EQ(window_->windowTitle().toStdString(), GetParam().caption);
  EXPECT_EQ(state_.bbs.BBSName, GetParam().bbs_name);
  EXPECT_EQ(window_->txtdatfile()->text().toStdString(), tree_.dat_file());
  EXPECT_EQ(window_->txthelloscreen()->text().toStdString(), tree_.hello_screen());
  EXPECT_EQ(window_->txtbltscreen()->text().toStdString(), tree_.bulletin_screen());
  EXPECT_TRUE(host_.messages.empty());
}

// Of the three values just -1 means not set up. Both 0 and 1 count as set up, so the configuration
// is read and the version shown.
INSTANTIATE_TEST_SUITE_P(FirstRun, LoadStepTest,
                         ::testing::Values(LoadCase{"-1", "Velomire", ""},
                                           LoadCase{" 0", "Velomire v0.1", "Example Board"},
                                           LoadCase{"1", "Velomire v0.1", "Example Board"}));

TEST_F(SetupWindowTest, LoadStepWithAMissingConfigurationStillOpens) {
  // The caption has its version because it depends on FirstRun and not on whether the
  // configuration could be read. A missing file is first reported by OK or Test.
  Open({.dat_file = tree_.dir().At("gone.dat")});
  EXPECT_EQ(window_->windowTitle(), "Velomire v0.1");
  EXPECT_TRUE(host_.messages.empty());
  EXPECT_TRUE(window_->isVisible());
}

TEST_F(SetupWindowTest, LoadStepSetsEachBoxAndItsFieldFromTheSavedSwitch) {
  struct Case {
    const char* hello;
    const char* bulletin;
    bool hello_on;
    bool bulletin_on;
  };
  for (const Case& c :
       {Case{" 0", "-1", false, true}, Case{"-1", "0", true, false}, Case{" 0", "0", false, false},
        Case{"-1", "-1", true, true}, Case{"2.5", "abc", true, false}}) {
    SCOPED_TRACE(std::string(c.hello) + "/" + c.bulletin);
    Open({.hello = c.hello, .bulletin = c.bulletin});
    EXPECT_EQ(window_->chkhello()->isChecked(), c.hello_on);
    EXPECT_EQ(window_->txthelloscreen()->isEnabled(), c.hello_on);
    EXPECT_EQ(window_->chkblt()->isChecked(), c.bulletin_on);
    EXPECT_EQ(window_->txtbltscreen()->isEnabled(), c.bulletin_on);
  }
}

TEST_F(SetupWindowTest, ClickingABoxSwitchesItsFieldButNotTheSavedSwitch) {
  Open();
  const std::string before = tree_.SettingsBytes();
  Click(window_->chkhello());
  EXPECT_FALSE(window_->txthelloscreen()->isEnabled());
  EXPECT_TRUE(window_->txtbltscreen()->isEnabled());
  Click(window_->chkblt());
  EXPECT_FALSE(window_->txtbltscreen()->isEnabled());
  Click(window_->chkhello());
  EXPECT_TRUE(window_->txthelloscreen()->isEnabled());

  // The bulletin box is off at this point, so Space turns it on again and its field must follow as
  // it does for a click.
  window_->chkblt()->setFocus();
  QTest::keyClick(window_->chkblt(), Qt::Key_Space);
  EXPECT_TRUE(window_->txtbltscreen()->isEnabled());
  EXPECT_EQ(state_.settings.Hello, -1);
  EXPECT_EQ(tree_.SettingsBytes(), before);
}

TEST_F(SetupWindowTest, TabVisitsTheControlsInOrderAndSkipsDisabledFields) {
  Open();
  // The order after the configuration path, where the focus starts. That field comes last here, so
  // eight presses of Tab go round once and arrive back at it.
  const QWidget* const all[] = {window_->txthelloscreen(), window_->txtbltscreen(),
                                window_->chkhello(),       window_->chkblt(),
                                window_->Command3D1(0),    window_->Command3D1(1),
                                window_->Command3D1(2),    window_->txtdatfile()};
  EXPECT_EQ(QApplication::focusWidget(), window_->txtdatfile());
  for (const QWidget* expected : all) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), expected) << expected->objectName().toStdString();
  }

  // Unchecking the box disables the hello field, the first stop in the list, so Tab must go from
  // the configuration path straight to the bulletin field.
  Click(window_->chkhello());
  window_->txtdatfile()->setFocus();
  QTest::keyClick(window_->txtdatfile(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), window_->txtbltscreen());
}

TEST_F(SetupWindowTest, AFieldSelectsItsFirstHundredCharactersWhenItGetsTheFocus) {
  Open();
  // Longer than the limit of 100, so selecting the whole text would be told apart from selecting
  // its first part.
  const QString long_path = QString(120, QLatin1Char('p'));
  window_->txthelloscreen()->setText(long_path);
  EXPECT_EQ(window_->txtdatfile()->selectedText().toStdString(), tree_.dat_file())
      << "the window opens with the configuration path selected";

  QTest::keyClick(window_->txtdatfile(), Qt::Key_Tab);
  EXPECT_EQ(window_->txthelloscreen()->selectionStart(), 0);
  EXPECT_EQ(window_->txthelloscreen()->selectedText(), long_path.left(100));

  QTest::keyClick(window_->txthelloscreen(), Qt::Key_Tab);
  EXPECT_EQ(window_->txtbltscreen()->selectedText().toStdString(), tree_.bulletin_screen());
  QTest::keyClicks(window_->txtbltscreen(), "x");
  EXPECT_EQ(window_->txtbltscreen()->text(), "x") << "typing replaces the selection";

  // QLineEdit selects its text by itself when Tab brings the focus but not for this reason, so the
  // selection seen here has to be the window's own doing.
  window_->txthelloscreen()->setFocus(Qt::OtherFocusReason);
  EXPECT_EQ(window_->txthelloscreen()->selectedText(), long_path.left(100));
}

TEST_F(SetupWindowTest, EnterAndEscapePressNoButton) {
  Open();
  // The casts give the list one element type, which a text field and a button do not share by
  // themselves. OK is tried as well because a focused button is the likeliest to react to Enter.
  for (QWidget* focus : {static_cast<QWidget*>(window_->txtdatfile()),
                         static_cast<QWidget*>(window_->Command3D1(SetupWindow::kOk))}) {
    focus->setFocus();
    // Qt tells the Return key from the Enter key of the number pad, so both are tried.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
      QTest::keyClick(focus, key);
    }
  }
  EXPECT_TRUE(host_.messages.empty());
  EXPECT_TRUE(host_.exit_codes.empty());
  EXPECT_TRUE(window_->isVisible());
}

TEST_F(SetupWindowTest, MenusOpenWithTheirAccessKeys) {
  Open();
  QTest::keyClick(window_.get(), Qt::Key_H, Qt::AltModifier);
  QWidget* help = QApplication::activePopupWidget();
  // Stops here when no menu opened, since the next key needs a widget to go to.
  ASSERT_NE(help, nullptr);
  // The open menu takes its keys without Alt.
  QTest::keyClick(help, Qt::Key_A);
  EXPECT_EQ(host_.about_versions, std::vector<std::string>{"0.1"});

  QTest::keyClick(window_.get(), Qt::Key_F, Qt::AltModifier);
  QWidget* file = QApplication::activePopupWidget();
  ASSERT_NE(file, nullptr);
  QTest::keyClick(file, Qt::Key_X);
  EXPECT_EQ(host_.exit_codes, std::vector<int>{0});
}

TEST_F(SetupWindowTest, UneditedTextsAreSavedBackByteForByte) {
  // Includes 0x81, 0x8d and 0x9d, which the code page leaves without a character. They pass
  // through the widgets as the controls U+0081, U+008D and U+009D and must come back as the same
  // bytes.
  const std::string high = "\x80\x81\x8d\x9d\x9f\xa0\xe9\xfc\xff";
  Open({.dat_file = "c:\\tarquel\\" + high + ".dat",
        .hello_screen = "c:\\screen\\" + high,
        .bulletin_screen = "c:\\blt\\bday"});
  EXPECT_EQ(window_->txthelloscreen()->text(),
            QString::fromUtf8("c:\\screen\\€\u0081\u008d\u009dŸ\u00a0éüÿ"));
  // Getting the focus selects the old path, which is shorter than 100 characters, so the first
  // typed character replaces all of it.
  window_->txtbltscreen()->setFocus();
  for (const QChar typed : QString::fromUtf8("c:\\blt\\Grüße€")) {
    // The character travels as the text of the event, with no key named, because letters such as ü
    // and € have no plain ASCII key to press.
    QTest::sendKeyEvent(QTest::Click, window_->txtbltscreen(), Qt::Key_unknown, QString(typed),
                        Qt::NoModifier);
  }

  window_->mnuexit()->trigger();

  const std::string saved = tree_.SettingsBytes();
  EXPECT_EQ(IniValue(saved, "HelloScreen"), "c:\\screen\\" + high);
  EXPECT_EQ(IniValue(saved, "DatFile"), "c:\\tarquel\\" + high + ".dat");
  // The typed ü, ß and € are saved as the single bytes 0xfc, 0xdf and 0x80. The e is escaped too,
  // or it would be read as part of the number before it.
  EXPECT_EQ(IniValue(saved, "BulletinScreen"), "c:\\blt\\Gr\xfc\xdf\x65\x80");
}

TEST_F(SetupWindowTest, HelpAboutAsksForTheAboutBoxWithTheVersion) {
  Open();
  window_->mnuabout()->trigger();
  // The host gets the bare number, without the "v" that the caption puts before it.
  EXPECT_EQ(host_.about_versions, std::vector<std::string>{"0.1"});
  EXPECT_TRUE(host_.messages.empty());
  EXPECT_TRUE(host_.exit_codes.empty());
}

}  // namespace
}  // namespace velomire
