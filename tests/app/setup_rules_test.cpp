// The setup window's rules, driven through a recording view as a window drives them, on a real
// BBS tree and settings file in a temporary directory. No toolkit is involved.
#include "app/setup_rules.h"

#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>

#include "tests/support/setup_support.h"

namespace velomire {
namespace {

using test::BbsTree;
using test::IniValue;
using test::RecordingHost;
using test::SavedSettings;

// One call of SelectInField as the rules made it: the field, the first character and the number of
// characters asked for, kept as given and not cut to the text's length.
struct Selection {
  Field field;
  int start;
  int length;

  // Lets a whole vector of selections be compared in one EXPECT_EQ, which checks the order of the
  // calls along with their values.
  friend bool operator==(const Selection&, const Selection&) = default;
};

// A window without widgets: it holds what the rules set, and a test sets what the sysop types.
class RecordingView : public SetupView {
 public:
  // Every field starts `enabled` and every box `checked`, as a toolkit may create them.
  explicit RecordingView(bool initial = true) {
    // Both arrays get the same start value, so a test that runs once from true and once from false
    // shows whether the rules really set a state or merely found it right.
    enabled.fill(initial);
    checked.fill(initial);
  }

  std::string FieldText(Field field) const override { return texts[Index(field)]; }
  // Answers from a flag that the test sets, not from the text: a field can hold ordinary
  // characters here and still report that something was lost on the way to the program.
  bool FieldTextIsWhole(Field field) const override { return whole[Index(field)]; }
  void SetFieldText(Field field, const std::string& text) override { texts[Index(field)] = text; }
  void EnableField(Field field, bool on) override { enabled[Index(field)] = on; }
  // Adds to a list instead of keeping the last call, so that a missing, doubled or misplaced
  // selection shows up.
  void SelectInField(Field field, int start, int length) override {
    selections.push_back({field, start, length});
  }
  bool BoxChecked(Box box) const override { return checked[Index(box)]; }
  void SetBoxChecked(Box box, bool on) override { checked[Index(box)] = on; }
  void SetCaption(const std::string& text) override { caption = text; }

  // What the sysop does: typing into a field, clicking a box.
  void Type(Field field, const std::string& text) { texts[Index(field)] = text; }
  // The box changes before the rules hear of it, as in a real window. OnBoxClick is told which box
  // but not its state, so it has to ask BoxChecked; calling it first would hand it the state
  // before the click.
  void Click(SetupWindowRules& rules, Box box) {
    checked[Index(box)] = !checked[Index(box)];
    rules.OnBoxClick(box);
  }
  bool Enabled(Field field) const { return enabled[Index(field)]; }
  bool Checked(Box box) const { return checked[Index(box)]; }

  // Indexed by Field: 0 is the configuration path, 1 the HELLO screen, 2 the bulletin. Several
  // tests compare the whole array or use these numbers directly, so the order of the enumerators
  // matters.
  std::array<std::string, 3> texts;
  // False for a field that shows a character the ANSI code page cannot hold.
  std::array<bool, 3> whole{true, true, true};
  std::array<bool, 3> enabled{};
  // Indexed by Box, which has its own numbering: the HELLO box is 0 here although the HELLO field
  // is 1 in the arrays above.
  std::array<bool, 2> checked{};
  // A text the rules do not set, so a load step that forgot the caption would fail the comparison
  // instead of passing on an empty string.
  std::string caption = "(none)";
  std::vector<Selection> selections;

 private:
  // One template serves both enums. The cast checks no range, so a new enumerator needs a larger
  // array above as well.
  template <typename Enum>
  static size_t Index(Enum value) {
    return static_cast<size_t>(value);
  }
};

// Title of the refusals and warnings. The report of the Test button is titled "Done!" instead,
// which is how the tests tell the two apart.
constexpr char kAppTitle[] = "Velomire";

// The expected form of a message without a warning sign, such as a failed path check; Message
// values are compared whole, so text, title and kind must all match.
Message Plain(const std::string& text) { return {text, kAppTitle, MessageKind::kPlain}; }

// Holds a program without a toolkit: the tree gives files on disk, the state is what start-up read
// from them, and the rules work on that state, the view and the host. A test opens, types or
// clicks through the view, calls one event of the rules, then looks at the messages, the exit
// codes and the settings file.
class SetupRulesTest : public ::testing::Test {
 protected:
  // Starts the program on the tree's settings and runs the load step, as start-up does.
  void Open(const SavedSettings& saved = {}) {
    // Replaces the settings file, so a test that prepares its own bytes must call OpenAsSaved
    // instead or lose them.
    tree_.WriteSettings(saved);
    OpenAsSaved();
  }
  // `initial` is the state the toolkit created the fields and boxes in.
  void OpenAsSaved(bool initial = true) {
    // State, host and view are renewed before the rules are made, because Load reads the state,
    // fills the view and may already show a message. Assigning to the members keeps their
    // addresses, which the rules go on using.
    state_ = tree_.StartUpState();
    host_ = RecordingHost();
    view_ = RecordingView(initial);
    // Builds new rules in place of the old ones, so what they remember, such as having ended or
    // having shown a warning, does not pass from one loop round to the next.
    rules_.emplace(state_, view_, host_);
    rules_->Load();
  }

  // The text Test is expected to show: two lines for a screen that is on, the plain file and the
  // colour file with "c" added to its name. Lines end in a bare \r, except the last bulletin line.
  // HELLO alone therefore ends in \r, and with both screens off the text is empty.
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

  // Lists both screen folders in one vector, with "blt/" put before the names of the second so
  // that a file written to the wrong folder cannot pass for the right one.
  std::vector<std::string> ScreenFiles() const {
    std::vector<std::string> files = tree_.dir().List("screen");
    for (const std::string& name : tree_.dir().List("blt")) files.push_back("blt/" + name);
    return files;
  }

  // Declared first and so destroyed last: the files outlive the objects that work on them.
  BbsTree tree_;
  ProgramState state_;
  RecordingView view_;
  RecordingHost host_;
  // Optional because the rules need a state that has been read and because a test may open several
  // times. As the last member it is destroyed first, while the state, view and host it uses still
  // exist.
  std::optional<SetupWindowRules> rules_;
};

// What ScreenFiles gives when no screen was written: just the placeholder file that each folder
// starts with.
const std::vector<std::string> kNoScreens = {".keep", "blt/.keep"};

// A saved FirstRun value with the caption and board name expected after the load step.
struct LoadCase {
  const char* first_run;
  const char* caption;
  const char* bbs_name;
};

// GoogleTest finds this by argument type and prints it for a failing case; without it the report
// would show the bytes of the struct.
void PrintTo(const LoadCase& c, std::ostream* out) { *out << "FirstRun=" << c.first_run; }

class LoadStepTest : public SetupRulesTest, public ::testing::WithParamInterface<LoadCase> {};

// The board name shows whether the configuration was read: it stays empty at -1, when the program
// has not been set up, although the three paths are shown either way.
TEST_P(LoadStepTest, ReadsTheConfigurationAndShowsTheVersionOnlyWhenSetUp) {
  Open({.first_run = GetParam().first_run});
  EXPECT_EQ(view_.caption, GetParam().caption);
  EXPECT_EQ(state_.bbs.BBSName, GetParam().bbs_name);
  EXPECT_EQ(view_.texts, (std::array<std::string, 3>{tree_.dat_file(), tree_.hello_screen(),
                                                     tree_.bulletin_screen()}));
  EXPECT_TRUE(host_.messages.empty());
}

// Only -1 means not yet set up. The 1 is there to show that another value than 0 counts as set up
// too, and the blank in " 0" is how the program itself writes a number that is not negative.
INSTANTIATE_TEST_SUITE_P(FirstRun, LoadStepTest,
                         ::testing::Values(LoadCase{"-1", "Velomire", ""},
                                           LoadCase{" 0", "Velomire v0.1", "Example Board"},
                                           LoadCase{"1", "Velomire v0.1", "Example Board"}));

// The caption has its version although the file is missing: it depends on FirstRun, not on whether
// the configuration could be read. The complaint about the path waits for OK or Test.
TEST_F(SetupRulesTest, LoadStepWithAMissingConfigurationStillOpensQuietly) {
  Open({.dat_file = tree_.dir().At("gone.dat")});
  EXPECT_EQ(view_.caption, "Velomire v0.1");
  EXPECT_EQ(state_.bbs.BBSName, "");
  EXPECT_TRUE(host_.messages.empty());
  EXPECT_TRUE(host_.exit_codes.empty());
}

TEST_F(SetupRulesTest, LoadStepSetsEachBoxAndEnablesItsFieldFromTheSavedSwitch) {
  struct Case {
    const char* hello;
    const char* bulletin;
    bool hello_on;
    bool bulletin_on;
  };
  // The last pair holds values the program does not write: "2.5" is a number other than 0 and
  // turns the screen on, while "abc" reads as 0 and turns it off.
  for (const Case& c : {Case{" 0", "-1", false, true}, Case{"-1", "0", true, false},
                        Case{"2.5", "abc", true, false}}) {
    // Each pair runs from both start states. From "on" alone, rules that forgot to enable a field
    // would pass; from "off" alone, rules that forgot to disable one would.
    for (const bool initial : {false, true}) {
      SCOPED_TRACE(std::string(c.hello) + "/" + c.bulletin + (initial ? " from on" : " from off"));
      tree_.WriteSettings({.hello = c.hello, .bulletin = c.bulletin});
      OpenAsSaved(initial);
      EXPECT_EQ(view_.Checked(Box::kHello), c.hello_on);
      EXPECT_EQ(view_.Enabled(Field::kHelloScreen), c.hello_on);
      EXPECT_EQ(view_.Checked(Box::kBulletin), c.bulletin_on);
      EXPECT_EQ(view_.Enabled(Field::kBulletinScreen), c.bulletin_on);
      EXPECT_EQ(view_.Enabled(Field::kDatFile), initial) << "the rules leave txtdatfile alone";
    }
  }
}

TEST_F(SetupRulesTest, SettingsThatFailedToLoadAreShownBeforeAnyEdit) {
  tree_.WriteSettings({});
  state_ = tree_.StartUpState();
  // The failure is put into the state by hand, between start-up and Load, so the test needs no
  // file that really cannot be read.
  state_.settings_status = Status::Error(tree_.settings_path(), "Permission denied");
  SetupWindowRules(state_, view_, host_).Load();
  EXPECT_EQ(host_.messages,
            (std::vector<Message>{{"The settings could not be loaded: " + tree_.settings_path() +
                                       ": Permission denied",
                                   kAppTitle, MessageKind::kWarning}}));
  EXPECT_EQ(view_.texts[0], tree_.dat_file()) << "the window opens all the same";
  EXPECT_TRUE(host_.exit_codes.empty());
}

// Starts from FirstRun -1, where the load step reads no configuration. The names saved at the end
// must therefore come from the file OK itself opened at the typed path.
TEST_F(SetupRulesTest, OkWithAGoodPathSavesEveryEntryAndEnds) {
  Open({.first_run = "-1"});
  // A copy under another folder, so that the path is good but differs from the saved one and its
  // saving can be seen.
  const std::string dat_file =
      tree_.dir().Write("other/tarquel.dat", tree_.dir().Read("bbs/tarquel.dat"));
  view_.Type(Field::kDatFile, dat_file);
  view_.Type(Field::kBulletinScreen, tree_.dir().At("blt/other"));
  view_.Click(*rules_, Box::kHello);

  rules_->OnButton(Button::kOk);

  EXPECT_EQ(host_.exit_codes, std::vector<int>{0});
  EXPECT_TRUE(host_.messages.empty());
  const std::string saved = tree_.SettingsBytes();
  // Numbers are written with a leading blank in the place of a minus sign, hence " 0" here and
  // "-1" for the bulletin switch.
  EXPECT_EQ(IniValue(saved, "FirstRun"), " 0");
  EXPECT_EQ(IniValue(saved, "DatFile"), dat_file);
  EXPECT_EQ(IniValue(saved, "Hello"), " 0");
  EXPECT_EQ(IniValue(saved, "HelloScreen"), tree_.hello_screen());
  EXPECT_EQ(IniValue(saved, "Bulletin"), "-1");
  EXPECT_EQ(IniValue(saved, "BulletinScreen"), tree_.dir().At("blt/other"));
  EXPECT_EQ(IniValue(saved, "SysopFirst"), "Pat");
  EXPECT_EQ(IniValue(saved, "SysopLast"), "Doe");
  EXPECT_EQ(IniValue(saved, "BBSName"), "Example Board");
  // OK checks and saves but writes no screens; that is left to Test and the unattended run.
  EXPECT_EQ(ScreenFiles(), kNoScreens);
}

// "not found!" only for a file that is not there: a folder has its own reason.
TEST_F(SetupRulesTest, OkWithABadPathTellsOnceAndKeepsEverything) {
  const std::string folder = tree_.dir().At("bbs");
  // The typed text opens the message unchanged, so the empty path of the third case gives a
  // message that starts with a blank.
  for (const auto& [dat_file, said] :
       {std::pair{tree_.dir().At("nowhere/tarquel.dat"),
                  tree_.dir().At("nowhere/tarquel.dat") + " not found! Please try again"},
        std::pair{folder, folder + " could not be opened: Is a directory. Please try again"},
        std::pair{std::string(), std::string(" not found! Please try again")}}) {
    SCOPED_TRACE(dat_file);
    Open({.first_run = "-1"});
    const std::string before = tree_.SettingsBytes();
    view_.Type(Field::kDatFile, dat_file);
    view_.Type(Field::kHelloScreen, "c:\\typed");

    rules_->OnButton(Button::kOk);

    EXPECT_EQ(host_.messages, (std::vector<Message>{Plain(said)}));
    EXPECT_TRUE(host_.exit_codes.empty());
    EXPECT_EQ(tree_.SettingsBytes(), before);
    // The typed path stays in the state although the file is untouched. A later File Exit saves it
    // from there, while FirstRun remains -1 because the check did not pass.
    EXPECT_EQ(state_.settings.DatFile, dat_file);
    EXPECT_EQ(state_.settings.FirstRun, -1);
    EXPECT_EQ(view_.texts[1], "c:\\typed");
  }
}

// A configuration that is there but cannot be opened, held by another program without sharing
// (Windows) or not the account's to read, is not called missing either.
TEST_F(SetupRulesTest, OkWithAConfigurationThatCannotBeOpenedSaysWhyNotNotFound) {
  Open({.first_run = "-1"});
  const std::string dat_file = tree_.dat_file();
#ifdef _WIN32
  // Share mode 0 makes other attempts to open the file fail until this handle is closed, even from
  // the same process.
  HANDLE held = CreateFileA(dat_file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
#else
  if (geteuid() == 0) GTEST_SKIP() << "root reads a file whatever its mode";
  // With mode 0 the file can still be found but not opened, which is the difference the message
  // has to show.
  ASSERT_EQ(chmod(dat_file.c_str(), 0), 0);
#endif
  view_.Type(Field::kDatFile, dat_file);

  rules_->OnButton(Button::kOk);

#ifdef _WIN32
  CloseHandle(held);
#else
  // Undone before the assertions below, since a failing ASSERT leaves the test at once.
  chmod(dat_file.c_str(), 0644);
#endif
  ASSERT_EQ(host_.messages.size(), 1u);
  const std::string& said = host_.messages.front().text;
  // The reason in the middle is the system's own wording and differs between platforms, so only
  // the two ends are compared.
  EXPECT_TRUE(said.starts_with(dat_file + " could not be opened: ")) << said;
  EXPECT_TRUE(said.ends_with(". Please try again")) << said;
  EXPECT_EQ(said.find("not found"), std::string::npos) << said;
  EXPECT_TRUE(host_.exit_codes.empty());
}

TEST_F(SetupRulesTest, CancelEndsAndLeavesTheSettingsFileByteForByte) {
  tree_.WriteSettings({});
  // The extra comment line is something the settings in memory do not hold, so the comparison
  // covers more than the entries the window knows.
  const std::string before = tree_.SettingsBytes() + "; kept as the sysop wrote it\r\n";
  test::WriteFile(tree_.settings_path(), before);
  OpenAsSaved();
  view_.Type(Field::kDatFile, "elsewhere");
  view_.Type(Field::kHelloScreen, "changed");
  view_.Click(*rules_, Box::kBulletin);

  rules_->OnButton(Button::kCancel);
  // A window that ends also closes, so both events arrive. The second must add neither a save nor
  // another exit code.
  rules_->OnClose();

  EXPECT_EQ(host_.exit_codes, std::vector<int>{0});
  EXPECT_TRUE(host_.messages.empty());
  EXPECT_EQ(tree_.SettingsBytes(), before);
  EXPECT_EQ(ScreenFiles(), kNoScreens);
}

TEST_F(SetupRulesTest, TestTwiceWritesTheSameScreensAndReport) {
  Open({.first_run = "-1"});
  EXPECT_EQ(view_.caption, "Velomire");

  rules_->OnButton(Button::kTest);
  const std::string hello = test::ReadFile(tree_.hello_screen());
  const std::string hello_colour = test::ReadFile(tree_.hello_screen() + "c");
  const std::string bulletin = test::ReadFile(tree_.bulletin_screen());
  const std::string bulletin_colour = test::ReadFile(tree_.bulletin_screen() + "c");
  rules_->OnButton(Button::kTest);

  // Both presses are expected to give an equal message: the second run overwrites the screens
  // without a question or a different text.
  const Message done = {Report(true, true), "Done!", MessageKind::kPlain};
  EXPECT_EQ(host_.messages, (std::vector<Message>{done, done}));
  EXPECT_NE(hello.find("USER ONE"), std::string::npos) << test::Visible(hello);
  EXPECT_EQ(hello.find("USER TWO"), std::string::npos) << test::Visible(hello);
  EXPECT_EQ(test::ReadFile(tree_.hello_screen()), hello);
  EXPECT_EQ(test::ReadFile(tree_.hello_screen() + "c"), hello_colour);
  EXPECT_EQ(test::ReadFile(tree_.bulletin_screen()), bulletin);
  EXPECT_EQ(test::ReadFile(tree_.bulletin_screen() + "c"), bulletin_colour);
  // Leaving first-run state happens within Test: FirstRun goes from -1 to 0 in the state and the
  // file, and the caption gains the version without a new load step.
  EXPECT_EQ(view_.caption, "Velomire v0.1");
  EXPECT_EQ(state_.settings.FirstRun, 0);
  EXPECT_EQ(IniValue(tree_.SettingsBytes(), "FirstRun"), " 0");
  EXPECT_EQ(IniValue(tree_.SettingsBytes(), "BBSName"), "Example Board");
  EXPECT_TRUE(host_.exit_codes.empty());
}

TEST_F(SetupRulesTest, TestReportsTheFilesOfEachScreenThatIsOn) {
  struct Case {
    bool hello;
    bool bulletin;
    const char* hello_saved;
    const char* bulletin_saved;
  };
  for (const Case& c : {Case{true, false, "-1", "0"}, Case{false, true, " 0", "-1"},
                        Case{false, false, " 0", "0"}}) {
    SCOPED_TRACE(std::string(c.hello_saved) + "/" + c.bulletin_saved);
    for (const char* screen : {"screen/hello1", "screen/hello1c", "blt/bday", "blt/bdayc"}) {
      // The tree is shared by the rounds of the loop, so screens left by the round before would
      // hide that a screen was wrongly written or skipped.
      std::filesystem::remove(tree_.dir().At(screen));
    }
    Open();
    // Open saves both switches as on, so one click turns a screen off. The new state reaches the
    // settings file through Test, not through the click.
    if (!c.hello) view_.Click(*rules_, Box::kHello);
    if (!c.bulletin) view_.Click(*rules_, Box::kBulletin);

    rules_->OnButton(Button::kTest);

    // With both screens off the box still appears, titled "Done!" and with no text.
    EXPECT_EQ(host_.messages,
              (std::vector<Message>{{Report(c.hello, c.bulletin), "Done!", MessageKind::kPlain}}));
    EXPECT_EQ(tree_.dir().Exists("screen/hello1c"), c.hello);
    EXPECT_EQ(tree_.dir().Exists("blt/bdayc"), c.bulletin);
    EXPECT_EQ(IniValue(tree_.SettingsBytes(), "Hello"), c.hello_saved);
    EXPECT_EQ(IniValue(tree_.SettingsBytes(), "Bulletin"), c.bulletin_saved);
  }
}

// One message box for the failed check, as for OK.
TEST_F(SetupRulesTest, TestWithABadPathShowsOneMessageAndSavesNothing) {
  Open({.first_run = "-1"});
  const std::string before = tree_.SettingsBytes();
  const std::string missing = tree_.dir().At("nowhere.dat");
  view_.Type(Field::kDatFile, missing);

  rules_->OnButton(Button::kTest);

  EXPECT_EQ(host_.messages,
            (std::vector<Message>{Plain(missing + " not found! Please try again")}));
  EXPECT_EQ(view_.caption, "Velomire");
  EXPECT_EQ(tree_.SettingsBytes(), before);
  EXPECT_EQ(ScreenFiles(), kNoScreens);
  EXPECT_TRUE(host_.exit_codes.empty());
}

#ifndef _WIN32
// A DOS path through a drive the settings do not map: the first message adds why, with the
// command that maps it. (On Windows the drives are the system's own.)
TEST_F(SetupRulesTest, ACheckThatFailsThroughTheDriveMapSaysSo) {
  const char* home = std::getenv("HOME");
  // Copied because the pointer from getenv may no longer be valid after setenv.
  const std::string saved_home = home == nullptr ? "" : home;
  // The proposal looks for DOSEMU and DOSBox in the home folder. An empty place in the tree keeps
  // the developer's own drives out of the message, which then ends in the bare "C=<folder>".
  setenv("HOME", tree_.dir().At("home").c_str(), 1);
  Open();
  view_.Type(Field::kDatFile, "C:\\TARQUEL\\TARQUEL.DAT");

  rules_->OnButton(Button::kTest);

  EXPECT_EQ(host_.messages,
            (std::vector<Message>{
                Plain("C:\\TARQUEL\\TARQUEL.DAT not found! Please try again\rdrive C: is not "
                      "mapped in the [Drives] section; map it with velomire --map C=<folder>")}));
  setenv("HOME", saved_home.c_str(), 1);
}
#endif

// What a run would pass in silence is shown after the report, once.
TEST_F(SetupRulesTest, TestShowsEachWarningOnce) {
  Open();
  // The first of two mistakes: the configuration still names this user file. It is removed after
  // Open, so the warning has to come from the Test button's own reading.
  std::filesystem::remove(tree_.dir().At("bbs/users.dat"));
  std::string settings = tree_.SettingsBytes();
  // 15 is the length of "[Files Setup]" with its \r\n, 13 + 2, so the unknown key becomes the
  // first line of that section.
  settings.insert(settings.find("[Files Setup]\r\n") + 15, "HeloScreen=x\r\n");
  tree_.dir().Write("velomir.INI", settings);

  rules_->OnButton(Button::kTest);
  rules_->OnButton(Button::kTest);

  // Report, warning, report: the second press finds the same mistakes and keeps quiet about them.
  ASSERT_EQ(host_.messages.size(), 3u);
  EXPECT_EQ(host_.messages[0].title, "Done!");
  const Message& warned = host_.messages[1];
  EXPECT_EQ(warned.kind, MessageKind::kWarning);
  // One \r means two lines: both warnings share a single message box.
  EXPECT_EQ(std::count(warned.text.begin(), warned.text.end(), '\r'), 1) << warned.text;
  EXPECT_NE(warned.text.find("HeloScreen in [Files Setup]"), std::string::npos) << warned.text;
  EXPECT_NE(warned.text.find("the user file " + tree_.dir().At("bbs/users.dat")), std::string::npos)
      << warned.text;
  EXPECT_EQ(host_.messages[2].title, "Done!");
}

#ifdef _WIN32
// A relative screen path is the settings folder's, as for the scheduled run, which starts in
// System32: Test writes the files that run will write, whatever folder the window started in.
TEST_F(SetupRulesTest, TestTakesARelativeScreenPathFromTheSettingsFolder) {
  Open();
  // With such a folder there, a path wrongly taken from the start folder would write into it and
  // leave files behind.
  ASSERT_FALSE(std::filesystem::exists("screen")) << "the start folder holds a screen folder";
  view_.Type(Field::kHelloScreen, "screen\\hello1");
  view_.Type(Field::kBulletinScreen, "blt\\bday");

  rules_->OnButton(Button::kTest);

  ASSERT_EQ(host_.messages.size(), 1u);
  EXPECT_EQ(host_.messages[0].title, "Done!") << host_.messages[0].text;
  for (const char* screen : {"screen/hello1", "screen/hello1c", "blt/bday", "blt/bdayc"}) {
    EXPECT_TRUE(tree_.dir().Exists(screen)) << screen;
  }
}
#endif

TEST_F(SetupRulesTest, TestThatCannotWriteAScreenTellsWhyAndKeepsTheOldScreens) {
  // The screen's parent folder does not exist, so the HELLO screen cannot be written whatever
  // rights the account has.
  Open({.hello_screen = tree_.dir().At("missing-folder/hello1")});
  test::WriteFile(tree_.bulletin_screen(), "old bulletin");

  rules_->OnButton(Button::kTest);

  ASSERT_EQ(host_.messages.size(), 1u);
  const Message& told = host_.messages[0];
  EXPECT_EQ(told.kind, MessageKind::kWarning);
  EXPECT_EQ(told.title, kAppTitle);
  EXPECT_EQ(told.text.rfind("The screens could not be written: ", 0), 0u) << told.text;
  EXPECT_NE(told.text.find("missing-folder"), std::string::npos) << told.text;
  // The bulletin could have been written, yet it keeps its old content: one screen that fails
  // holds back the other, so the two do not come from different runs.
  EXPECT_EQ(test::ReadFile(tree_.bulletin_screen()), "old bulletin");
  EXPECT_FALSE(tree_.dir().Exists("blt/bdayc"));
  EXPECT_TRUE(host_.exit_codes.empty());
}

TEST_F(SetupRulesTest, FileExitAndClosingSaveTheTwoScreenPathsOnly) {
  const std::function<void(SetupWindowRules&)> leaves[] = {
      [](SetupWindowRules& rules) { rules.OnFileExit(); },
      [](SetupWindowRules& rules) { rules.OnClose(); },
  };
  for (const auto& leave : leaves) {
    // FirstRun 1 is neither of the values the program sets, so finding " 1" afterwards shows it
    // was carried over unchanged.
    Open({.first_run = "1"});
    view_.Type(Field::kDatFile, "c:\\changed.dat");
    view_.Type(Field::kHelloScreen, "c:\\hello2");
    view_.Type(Field::kBulletinScreen, "c:\\bday2");
    view_.Click(*rules_, Box::kHello);
    view_.Click(*rules_, Box::kBulletin);

    leave(*rules_);

    const std::string saved = tree_.SettingsBytes();
    EXPECT_EQ(IniValue(saved, "HelloScreen"), "c:\\hello2");
    EXPECT_EQ(IniValue(saved, "BulletinScreen"), "c:\\bday2");
    // The text typed into this field is dropped, because it has not passed the check that OK and
    // Test make. The clicked boxes are likewise not taken.
    EXPECT_EQ(IniValue(saved, "DatFile"), tree_.dat_file());
    EXPECT_EQ(IniValue(saved, "FirstRun"), " 1");
    EXPECT_EQ(IniValue(saved, "Hello"), "-1");
    EXPECT_EQ(IniValue(saved, "Bulletin"), "-1");
    // The load step read the configuration, so its names are recorded.
    EXPECT_EQ(IniValue(saved, "BBSName"), "Example Board");
    EXPECT_TRUE(host_.messages.empty());
  }
  // Speaks for OnClose, the last round, since Open gives each round a new host.
  EXPECT_EQ(host_.exit_codes, std::vector<int>{})
      << "closing leaves the ending to the window that closes";
}

TEST_F(SetupRulesTest, FileExitEndsTheProgram) {
  Open();
  rules_->OnFileExit();
  EXPECT_EQ(host_.exit_codes, std::vector<int>{0});
}

TEST_F(SetupRulesTest, AFailedCheckLeavesItsTextForFileExitToSave) {
  Open({.first_run = "-1"});
  view_.Type(Field::kDatFile, "c:\\nowhere.dat");
  // The failed check is what moves the typed text into the state; File Exit alone does not read
  // this field but saves what the state holds.
  rules_->OnButton(Button::kOk);
  rules_->OnFileExit();
  EXPECT_EQ(IniValue(tree_.SettingsBytes(), "DatFile"), "c:\\nowhere.dat");
  EXPECT_EQ(IniValue(tree_.SettingsBytes(), "FirstRun"), "-1");
}

TEST_F(SetupRulesTest, NothingIsSavedAgainWhenTheWindowClosesAfterAnEnd) {
  const std::function<void(SetupWindowRules&)> ends[] = {
      [](SetupWindowRules& rules) { rules.OnButton(Button::kOk); },
      [](SetupWindowRules& rules) { rules.OnFileExit(); },
  };
  for (const auto& end : ends) {
    // Also replaces the "marker" of the round before with real settings, which the load step
    // needs.
    Open();
    end(*rules_);
    ASSERT_EQ(host_.exit_codes, std::vector<int>{0});
    // What the file holds now must survive the close that ending the event loop brings.
    test::WriteFile(tree_.settings_path(), "marker");
    // A new text in a field that closing would normally save, so a second save would have
    // something to write.
    view_.Type(Field::kHelloScreen, "c:\\late");
    rules_->OnClose();
    EXPECT_EQ(tree_.SettingsBytes(), "marker");
  }
}

TEST_F(SetupRulesTest, ASettingsFileThatCannotBeWrittenIsReported) {
  // A folder in the file's place makes writing fail for every account, root included, which a
  // read-only mode would not.
  const auto make_unwritable = [this] {
    std::filesystem::remove(tree_.settings_path());
    std::filesystem::create_directory(tree_.settings_path());
  };
  // Takes the index of the message to check, as they pile up over the steps below. An ASSERT in
  // here leaves the lambda, not the test.
  const auto expect_told = [this](size_t index) {
    ASSERT_GT(host_.messages.size(), index);
    const Message& told = host_.messages[index];
    EXPECT_EQ(told.kind, MessageKind::kWarning);
    EXPECT_EQ(told.title, kAppTitle);
    EXPECT_EQ(told.text.rfind("The settings could not be saved: " + tree_.settings_path(), 0), 0u)
        << told.text;
  };

  Open();
  make_unwritable();
  rules_->OnButton(Button::kOk);
  expect_told(0);
  EXPECT_TRUE(host_.exit_codes.empty()) << "OK keeps the window open when nothing was saved";

  // Adds two messages: the warning at index 1 and then the report at 2, since a failed save does
  // not stop Test.
  rules_->OnButton(Button::kTest);
  expect_told(1);
  ASSERT_EQ(host_.messages.size(), 3u) << "the screens are written all the same";
  EXPECT_EQ(host_.messages[2].title, "Done!");

  // Unlike OK, File Exit ends the program after telling of the failure, so the sysop is not locked
  // in a window whose settings cannot be saved.
  rules_->OnFileExit();
  expect_told(3);
  EXPECT_EQ(host_.exit_codes, std::vector<int>{0});

  // The empty folder has to go before Open can write a settings file there again. Open also renews
  // the host, so the next message is at index 0.
  std::filesystem::remove(tree_.settings_path());
  Open();
  make_unwritable();
  rules_->OnClose();
  expect_told(0);
}

TEST_F(SetupRulesTest, ClickingABoxSwitchesItsFieldButNotTheSavedSwitch) {
  Open();
  const std::string before = tree_.SettingsBytes();
  view_.Click(*rules_, Box::kHello);
  EXPECT_FALSE(view_.Enabled(Field::kHelloScreen));
  EXPECT_TRUE(view_.Enabled(Field::kBulletinScreen));
  view_.Click(*rules_, Box::kBulletin);
  EXPECT_FALSE(view_.Enabled(Field::kBulletinScreen));
  view_.Click(*rules_, Box::kHello);
  EXPECT_TRUE(view_.Enabled(Field::kHelloScreen));
  // The state keeps the saved switches as well, so leaving by File Exit after a click writes the
  // old values.
  EXPECT_EQ(state_.settings.Hello, -1);
  EXPECT_EQ(state_.settings.Bulletin, -1);
  EXPECT_EQ(tree_.SettingsBytes(), before);
}

TEST_F(SetupRulesTest, AFieldThatGetsTheFocusSelectsItsFirstHundredCharacters) {
  Open();
  for (const Field field : {Field::kDatFile, Field::kHelloScreen, Field::kBulletinScreen}) {
    rules_->OnFieldFocus(field);
  }
  // The length is 100 even where the text is shorter; fitting it to the text is left to the view.
  EXPECT_EQ(view_.selections, (std::vector<Selection>{{Field::kDatFile, 0, 100},
                                                      {Field::kHelloScreen, 0, 100},
                                                      {Field::kBulletinScreen, 0, 100}}));
}

TEST_F(SetupRulesTest, HelpAboutAsksForTheAboutBoxWithTheVersionAndChangesNothing) {
  Open();
  // A copy of the whole view, taken after the load step, to compare with once the box has been
  // asked for.
  const RecordingView before = view_;
  rules_->OnAbout();
  EXPECT_EQ(host_.about_versions, std::vector<std::string>{"0.1"});
  EXPECT_TRUE(host_.messages.empty());
  EXPECT_TRUE(host_.exit_codes.empty());
  EXPECT_EQ(view_.texts, before.texts);
  EXPECT_EQ(view_.caption, before.caption);
}

// One way of saving the window's entries, and whether it takes the text of txtdatfile.
struct SavingWay {
  const char* name;
  std::function<void(SetupWindowRules&)> save;
  // True for OK and Test, which read the configuration path from its field; false for File Exit
  // and closing, which save the path already in the state.
  bool takes_dat_file;
};

const SavingWay kSavingWays[] = {
    {"OK", [](SetupWindowRules& rules) { rules.OnButton(Button::kOk); }, true},
    {"Test", [](SetupWindowRules& rules) { rules.OnButton(Button::kTest); }, true},
    {"File Exit", [](SetupWindowRules& rules) { rules.OnFileExit(); }, false},
    {"closing", [](SetupWindowRules& rules) { rules.OnClose(); }, false},
};

TEST_F(SetupRulesTest, ATextTheSettingsFileCannotGiveBackWholeIsRefusedBeforeAnythingIsSaved) {
  struct Case {
    Field field;
    size_t length;  // of the path typed
    bool whole;
    std::string message;  // empty when the text is saved
  };
  const std::string cannot_hold =
      " holds a character that the settings file cannot hold. Nothing was saved.";
  const std::string too_long =
      " is longer than the 99 characters that the settings file keeps. Nothing was saved.";
  // The 30-character cases are well within the limit, so only the lost character can refuse them;
  // 99 and 100 stand on either side of the limit. The configuration paths name no existing file,
  // yet "not found" is not the expected answer: this check comes before the one that opens the
  // file.
  const Case cases[] = {
      {Field::kHelloScreen, 30, false, "Path\\Filename of HELLO screen" + cannot_hold},
      {Field::kBulletinScreen, 100, true, "Path\\Filename of Bulletin" + too_long},
      {Field::kBulletinScreen, 99, true, ""},
      {Field::kDatFile, 30, false, "Path\\Filename to Tarquel.DAT" + cannot_hold},
      {Field::kDatFile, 121, true, "Path\\Filename to Tarquel.DAT" + too_long},
  };
  for (const SavingWay& way : kSavingWays) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(way.name) + ", field " + std::to_string(static_cast<int>(c.field)) +
                   ", " + std::to_string(c.length) + " characters");
      Open();
      const std::string before = tree_.SettingsBytes();
      std::string path = tree_.dir().At("blt/");
      // Cuts or fills the path to the exact length. Its start in the tree's own folder matters for
      // the 99-character case, where Test really writes a screen of that name.
      path.resize(c.length, 'x');
      view_.Type(c.field, path);
      view_.whole[static_cast<size_t>(c.field)] = c.whole;

      way.save(*rules_);

      // File Exit and closing do not take txtdatfile.
      if (!c.message.empty() && (way.takes_dat_file || c.field != Field::kDatFile)) {
        EXPECT_EQ(host_.messages,
                  (std::vector<Message>{{c.message, kAppTitle, MessageKind::kWarning}}));
        EXPECT_EQ(tree_.SettingsBytes(), before);
        EXPECT_TRUE(host_.exit_codes.empty()) << "the window stays open";
      } else if (c.field == Field::kBulletinScreen) {
        // Reached by the 99-character path in all four ways: it must come back from the file
        // complete.
        EXPECT_EQ(IniValue(tree_.SettingsBytes(), "BulletinScreen"), path);
      } else {
        // File Exit and closing with a bad configuration path: the field is ignored, so no message
        // is due and the earlier path stays saved.
        EXPECT_EQ(IniValue(tree_.SettingsBytes(), "DatFile"), tree_.dat_file());
      }
    }
  }
}

// A UTF-8 settings file counts its characters, not its bytes: 99 "é" fit, as the reader gives
// all of them back.
TEST_F(SetupRulesTest, TheLimitOfAUtf8SettingsFileIsCountedInCharacters) {
  tree_.WriteSettings({});
  // The three bytes put in front are the UTF-8 byte order mark, which tells the reader how the
  // file is encoded.
  test::WriteFile(tree_.settings_path(), "\xef\xbb\xbf" + tree_.SettingsBytes());
  // Open would write the settings anew and lose the mark.
  OpenAsSaved();
  // "é" as the program's texts hold it (the ANSI code page's on Windows) and as the file does.
#ifdef _WIN32
  const std::string typed_accent = "\xe9";
#else
  const std::string typed_accent = "\xc3\xa9";
#endif
  std::string typed, in_file;
  // Makes 99 characters that take 198 bytes in the file, so a limit counted in bytes would refuse
  // them.
  for (int i = 0; i < 99; ++i) typed += typed_accent, in_file += "\xc3\xa9";
  view_.Type(Field::kBulletinScreen, typed);
  rules_->OnFileExit();
  // The text after << is evaluated only if the check fails, and then there is a first message to
  // show.
  EXPECT_TRUE(host_.messages.empty()) << host_.messages.front().text;
  EXPECT_EQ(IniValue(tree_.SettingsBytes(), "BulletinScreen"), in_file);

  // The window has ended, so new rules are needed before another save can be tried. One more
  // accent makes 100 characters, the first length refused.
  OpenAsSaved();
  view_.Type(Field::kBulletinScreen, typed + typed_accent);
  rules_->OnFileExit();
  EXPECT_EQ(host_.messages,
            (std::vector<Message>{{"Path\\Filename of Bulletin is longer than the 99 "
                                   "characters that the settings file keeps. "
                                   "Nothing was saved.",
                                   kAppTitle, MessageKind::kWarning}}));
}

// A path pasted in quotes, as Explorer's "Copy as path" gives it, is taken as the settings file
// gives it back to /W: without the quotes.
TEST_F(SetupRulesTest, APathInQuotesIsTakenAsTheRunReadsIt) {
  Open({.first_run = "-1"});
  view_.Type(Field::kDatFile, "\"" + tree_.dat_file() + "\"");
  // Blanks outside the quotes are dropped along with them.
  view_.Type(Field::kHelloScreen, " \"" + tree_.hello_screen() + "\" ");

  rules_->OnButton(Button::kTest);

  // The report names the paths without quotes, so the cleaned text is what the screens were
  // written to, not just what was saved.
  ASSERT_EQ(host_.messages,
            (std::vector<Message>{{Report(true, true), "Done!", MessageKind::kPlain}}));
  EXPECT_EQ(IniValue(tree_.SettingsBytes(), "DatFile"), tree_.dat_file());
  EXPECT_EQ(IniValue(tree_.SettingsBytes(), "HelloScreen"), tree_.hello_screen());
}

// A settings file named with --settings that is not there yet: the window says that its first
// save makes it, and it does.
TEST_F(SetupRulesTest, ANamedSettingsFileThatIsMissingIsMadeByTheFirstSave) {
  std::filesystem::remove(tree_.settings_path());
  state_ = tree_.StartUpState();
  // Set between start-up and Load: StartUpState replaces the whole state, and Load is what shows
  // the message. That is why OpenAsSaved is not used here.
  state_.settings_named = true;
  state_.settings_given = tree_.settings_path();
  rules_.emplace(state_, view_, host_);
  rules_->Load();
  EXPECT_EQ(host_.messages,
            (std::vector<Message>{Plain(tree_.settings_path() +
                                        " does not exist yet: the window shows the defaults, and "
                                        "OK, Test or File Exit make the file with the settings "
                                        "shown.")}));
  // The defaults shown do not point into the tree, so OK needs the path of a real configuration to
  // pass its check and save.
  view_.Type(Field::kDatFile, tree_.dat_file());
  rules_->OnButton(Button::kOk);
  EXPECT_EQ(IniValue(tree_.SettingsBytes(), "DatFile"), tree_.dat_file());
}

}  // namespace
}  // namespace velomire
