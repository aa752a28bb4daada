// velomire.exe run as Task Scheduler runs it: started in C:\Windows\System32, its settings beside
// it. Relative paths are taken from the settings file's folder; a path of code page 932 whose
// characters end in the byte of "\" names its file; runs that end together keep every record of
// velomire.log, and a record that cannot be kept is said; --preview and --help as Windows has them.
// VELOMIRE_PROGRAM (a Windows path) names another velomire.exe to test.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "demo/bbs_fixture.h"
#include "platform/date.h"
#include "tests/support/test_support.h"

namespace velomire {
namespace {

namespace fs = std::filesystem;

std::wstring Wide(const std::string& text) {
  std::wstring wide(text.size(), L'\0');
  wide.resize(MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                                  wide.data(), static_cast<int>(wide.size())));
  return wide;
}

// `wide` in the ANSI code page, as the settings file holds it.
std::string Ansi(const std::wstring& wide) {
  std::string text(wide.size() * 2, '\0');
  text.resize(WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()),
                                  text.data(), static_cast<int>(text.size()), nullptr, nullptr));
  return text;
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::wstring SystemFolder() {
  wchar_t folder[MAX_PATH];
  const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
  return std::wstring(folder, length);
}

std::wstring ProgramToTest() {
  if (const char* named = std::getenv("VELOMIRE_PROGRAM"); named != nullptr && named[0] != '\0') {
    return Wide(named);
  }
  return Wide(VELOMIRE_EXECUTABLE);
}

// The system's own words for `error`, as the program reports it.
std::string SystemText(DWORD error) {
  char text[512] = "";
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_MAX_WIDTH_MASK,
      nullptr, error, 0, text, sizeof text, nullptr);
  std::string words(text, length);
  while (!words.empty() && (words.back() == ' ' || words.back() == '\r' || words.back() == '\n')) {
    words.pop_back();
  }
  return words;
}

struct Result {
  DWORD status = 255;
  std::string out;
  std::string err;
};

// Starts `program` with `arguments` in the system folder, as a scheduled task is started, its
// output going to files of `scratch`. Without waiting: Finish gives its result.
class Started {
 public:
  Started(const fs::path& program, const std::wstring& arguments, const fs::path& scratch)
      : out_(scratch / "out.txt"), err_(scratch / "err.txt") {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE out = CreateFileW(out_.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    HANDLE err = CreateFileW(err_.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = out;
    startup.hStdError = err;
    std::wstring command = L"\"" + program.native() + L"\" " + arguments;
    started_ = CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                              SystemFolder().c_str(), &startup, &process_) != 0;
    CloseHandle(out);
    CloseHandle(err);
  }

  Result Finish() {
    Result result;
    if (started_) {
      WaitForSingleObject(process_.hProcess, INFINITE);
      GetExitCodeProcess(process_.hProcess, &result.status);
      CloseHandle(process_.hThread);
      CloseHandle(process_.hProcess);
      started_ = false;
    }
    result.out = ReadAll(out_);
    result.err = ReadAll(err_);
    return result;
  }

  ~Started() { Finish(); }
  Started(const Started&) = delete;
  Started& operator=(const Started&) = delete;

 private:
  fs::path out_, err_;
  PROCESS_INFORMATION process_{};
  bool started_ = false;
};

// A board in a temporary folder: its configuration and user file (one caller, born today), and
// velomire.exe in `program_folder` below it with its settings file.
class ScheduledRun : public ::testing::Test {
 protected:
  // The board's files in `board_folder` below the temporary folder, the program in
  // `program_folder`.
  void SetUpBoard(const std::wstring& program_folder = L"VELOMIRE",
                  const std::wstring& board_folder = L"TARQUEL") {
    root_ = fs::path(Wide(dir_.path()));
    board_ = root_ / board_folder;
    program_ = root_ / program_folder / L"velomire.exe";
    fs::create_directories(program_.parent_path());
    fs::create_directories(board_);
    ASSERT_TRUE(CopyFileW(ProgramToTest().c_str(), program_.c_str(), FALSE));
    const std::string users = Ansi((board_ / L"USERS.DAT").native());
    WriteAll(board_ / L"USERS.DAT", fixture::UserRecord("ALICE", fixture::BirthDate(LocalToday())));
    WriteAll(board_ / L"TARQUEL.DAT", fixture::BbsConfiguration("Test BBS", "Sam", "Sysop", users));
  }

  fs::path Folder() const { return program_.parent_path(); }
  fs::path Log() const { return Folder() / L"velomire.log"; }

  // The settings file beside the program; the bulletin is off unless `bulletin` names it.
  void WriteSettings(const std::string& dat_file, const std::string& hello,
                     const std::string& bulletin = "") {
    WriteAll(Folder() / L"velomir.INI",
             "[UserInfo]\r\nFirstRun= 0\r\nDatFile=" + dat_file +
                 "\r\n[Files Setup]\r\nHello=-1\r\n" + "HelloScreen=" + hello +
                 "\r\nBulletin=" + (bulletin.empty() ? " 0" : "-1") +
                 "\r\nBulletinScreen=" + (bulletin.empty() ? "BDAY" : bulletin) + "\r\n");
  }

  std::string DatFile() const { return Ansi((board_ / L"TARQUEL.DAT").native()); }
  // A screen beside the program, by its full path.
  std::string Screen(const wchar_t* name) const { return Ansi((Folder() / name).native()); }

  Result Run(const std::wstring& arguments = L"/W") {
    fs::create_directories(Scratch());
    return Started(program_, arguments, Scratch()).Finish();
  }

  fs::path Scratch() const { return root_ / L"scratch"; }

  test::TempDir dir_;
  fs::path root_;
  fs::path board_;
  fs::path program_;
};

// The lines of `log`, each of which must end in CR LF.
std::vector<std::string> LinesOf(const std::string& log) {
  std::vector<std::string> lines;
  for (size_t start = 0; start < log.size();) {
    const size_t end = log.find("\r\n", start);
    if (end == std::string::npos) {
      ADD_FAILURE() << "a line without CR LF at the end of the log: " << log.substr(start);
      break;
    }
    lines.push_back(log.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

TEST_F(ScheduledRun, RelativePathsAreTakenFromTheSettingsFolderNotTheStartFolder) {
  SetUpBoard();
  const fs::path in_system = fs::path(SystemFolder()) / L"HELLO1";
  ASSERT_FALSE(fs::exists(in_system)) << "left by an earlier run";
  WriteSettings(DatFile(), "HELLO1");
  const Result result = Run();
  const bool wrote_system = fs::exists(in_system);
  fs::remove(in_system);
  fs::remove(fs::path(SystemFolder()) / L"HELLO1c");
  EXPECT_EQ(result.status, 0u) << result.err;
  EXPECT_FALSE(wrote_system) << "the run wrote its screen into the start folder";
  EXPECT_TRUE(fs::exists(Folder() / L"HELLO1"));
  EXPECT_TRUE(fs::exists(Folder() / L"HELLO1c"));
  EXPECT_NE(ReadAll(Folder() / L"HELLO1").find("ALICE"), std::string::npos);
}

// Beside /W a word that looks like a switch is refused before anything is read; any other word is
// named as ignored with the settings file used, on standard error and in the log, which is all a
// scheduled task keeps.
TEST_F(ScheduledRun, WordsBesideWAreRefusedOrNamedInTheLog) {
  SetUpBoard();
  WriteSettings(DatFile(), Screen(L"HELLO1"));
  const Result refused = Run(L"-s board2.INI /W");
  EXPECT_EQ(refused.status, 5u) << refused.err;
  EXPECT_NE(refused.err.find("unknown argument \"-s\""), std::string::npos) << refused.err;
  EXPECT_FALSE(fs::exists(Folder() / L"HELLO1")) << "the refused run wrote the screens";

  const Result ignored = Run(L"/W board2.INI");
  EXPECT_EQ(ignored.status, 0u) << ignored.err;
  const std::string said = "\"board2.INI\" beside /W is ignored; the settings file used is " +
                           Ansi((Folder() / L"velomir.INI").native());
  EXPECT_NE(ignored.err.find(said), std::string::npos) << ignored.err;
  const std::vector<std::string> lines = LinesOf(ReadAll(Log()));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find(said), std::string::npos) << lines[0];
}

// A settings file named with --settings that is not there is an error, named as given and where
// it was looked for; the record goes beside the program, not into the start folder.
TEST_F(ScheduledRun, AMissingSettingsFileIsAnErrorRecordedBesideTheProgram) {
  SetUpBoard();
  WriteSettings(DatFile(), Screen(L"HELLO1"));
  const fs::path system_log = fs::path(SystemFolder()) / L"velomire.log";
  ASSERT_FALSE(fs::exists(system_log)) << "left by an earlier run";
  const struct {
    std::wstring named;
    std::string folder;
  } cases[] = {
      {L"board2.INI", Ansi(SystemFolder())},
      {L"C:\\nonexist\\x.ini", "C:\\nonexist"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Ansi(c.named));
    const Result result = Run(L"--settings " + c.named + L" /W");
    const bool logged_in_system = fs::exists(system_log);
    fs::remove(system_log);
    EXPECT_EQ(result.status, 1u) << result.err;
    EXPECT_NE(result.err.find(Ansi(c.named)), std::string::npos) << result.err;
    EXPECT_NE(result.err.find(c.folder), std::string::npos) << result.err;
    // The defaults' BBS configuration is never looked for.
    std::string said = result.err;
    std::transform(said.begin(), said.end(), said.begin(), [](char b) { return std::tolower(b); });
    EXPECT_EQ(said.find("tarquel.dat"), std::string::npos) << result.err;
    EXPECT_FALSE(fs::exists(Folder() / L"HELLO1")) << "the run wrote the screens";
    EXPECT_FALSE(logged_in_system) << "the record went into the start folder";
    const std::vector<std::string> lines = LinesOf(ReadAll(Log()));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(Ansi(c.named)), std::string::npos) << lines[0];
    fs::remove(Log());
  }
}

// A relative configuration path is found beside the settings; a relative screen folder that is
// not there is named where it was looked for.
TEST_F(ScheduledRun, AMissingRelativeFolderIsNamedWhereItWasLookedFor) {
  SetUpBoard();
  WriteSettings("..\\TARQUEL\\TARQUEL.DAT", "SCREEN\\HELLO1");
  const Result result = Run();
  EXPECT_EQ(result.status, 1u);
  EXPECT_EQ(result.err.find("TARQUEL.DAT"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find(Ansi((Folder() / L"SCREEN\\HELLO1").native())), std::string::npos)
      << result.err;
  EXPECT_FALSE(fs::exists(fs::path(SystemFolder()) / L"SCREEN"));
}

// 能 (0x94 0x5C), 表 (0x95 0x5C) and ソ (0x83 0x5C) end in the byte of "\": the program's own
// folder ends in one, so does the board's folder (its files and the screens), and each screen's
// name holds one.
TEST_F(ScheduledRun, CodePage932PathsWithTheByteOfABackslashNameTheirFiles) {
  if (GetACP() != 932) {
    GTEST_SKIP() << "needs the ANSI code page 932 (code page " << GetACP()
                 << " here): scripts/windows-test.sh runs it under LANG=ja_JP.UTF-8";
  }
  SetUpBoard(L"\u30bd\u30d5\u30c8\u8868", L"\u80fd");  // ソフト表, 能
  const std::wstring screens = board_.native();
  ASSERT_EQ(Ansi(screens).back(), '\\') << "the folder's name must end in the byte 0x5C";
  WriteSettings(DatFile(), Ansi(screens + L"\\\u8868\u793a"), Ansi(screens + L"\\\u30bd"));
  const Result result = Run();
  EXPECT_EQ(result.status, 0u) << result.err;
  for (const wchar_t* name : {L"\u8868\u793a", L"\u8868\u793ac", L"\u30bd", L"\u30bdc"}) {
    EXPECT_TRUE(fs::exists(fs::path(screens) / name)) << Ansi(name);
  }
  const std::vector<std::string> lines = LinesOf(ReadAll(Log()));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("wrote 4 screens, 1 birthdays"), std::string::npos) << lines[0];
}

// Ten rounds of two runs at once, on a log with room to spare and on a full one, from which every
// run drops old lines as it adds its own. Each run leaves its record however it ended: whether two
// runs at once both write their screens is the replacement's to show.
TEST_F(ScheduledRun, TwoRunsEndingTogetherBothKeepTheirRecord) {
  SetUpBoard();
  WriteSettings(DatFile(), Screen(L"HELLO1"));
  for (const bool full : {false, true}) {
    SCOPED_TRACE(full ? "a full log" : "a log with room");
    int total_failed = 0;
    std::string old;
    while (full && old.size() <= 64 * 1024) old += "an old record of forty bytes or so.....\r\n";
    WriteAll(Log(), old);
    for (int round = 1; round <= 10; ++round) {
      fs::create_directories(Scratch() / L"a");
      fs::create_directories(Scratch() / L"b");
      Started first(program_, L"/W", Scratch() / L"a");
      Started second(program_, L"/W", Scratch() / L"b");
      const Result a = first.Finish(), b = second.Finish();
      const int failed = int(a.status != 0) + int(b.status != 0);
      const std::string log = ReadAll(Log());
      EXPECT_LE(log.size(), 64u * 1024u);
      const std::vector<std::string> lines = LinesOf(log);
      const auto wrote = std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find(" wrote 2 screens") != std::string::npos;
      });
      const auto failures = std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.find(Screen(L"HELLO1")) != std::string::npos;
      });
      ASSERT_EQ(wrote + failures, 2 * round) << "round " << round << ": a record was lost\n"
                                             << a.err << b.err;
      total_failed += failed;
      ASSERT_EQ(failures, total_failed) << log;
      // What was dropped to make room is the oldest lines, and only them.
      ASSERT_TRUE(std::is_partitioned(lines.begin(), lines.end(), [](const std::string& line) {
        return line.starts_with("an old record");
      }));
    }
  }
}

// A log the run cannot add to: the run says so and keeps its own exit status.
TEST_F(ScheduledRun, ARecordThatCannotBeKeptIsSaid) {
  const std::string sharing = SystemText(ERROR_SHARING_VIOLATION);
  const struct {
    const char* what;
    bool run_fails;
    std::string reason;
  } cases[] = {
      {"held open", false, sharing},
      {"read-only", false, "read-only"},
      {"read-only", true, "read-only"},
      {"a folder", false, "folder"},
  };
  SetUpBoard();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.what) + (c.run_fails ? ", the run failing" : ""));
    WriteSettings(DatFile(), Screen(c.run_fails ? L"NOSUCH\\HELLO1" : L"HELLO1"));
    const std::string what = c.what;
    HANDLE held = INVALID_HANDLE_VALUE;
    if (what == "a folder") {
      fs::create_directory(Log());
    } else {
      WriteAll(Log(), "");
      if (what == "read-only") SetFileAttributesW(Log().c_str(), FILE_ATTRIBUTE_READONLY);
      if (what == "held open") {
        held = CreateFileW(Log().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
      }
    }
    const Result result = Run();
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
    EXPECT_EQ(result.status, c.run_fails ? 1u : 0u) << result.err;
    const std::string said =
        "warning: this run's record is not in the log: " + Ansi(Log().native()) + ": ";
    const size_t at = result.err.find(said);
    ASSERT_NE(at, std::string::npos) << result.err;
    const std::string line = result.err.substr(at, result.err.find('\n', at) - at);
    EXPECT_NE(line.find(c.reason), std::string::npos) << line;
    SetFileAttributesW(Log().c_str(), FILE_ATTRIBUTE_NORMAL);
    fs::remove(Log());
  }
}

// As on standard error: "\x1B", never the byte that would act on a terminal showing the log.
TEST_F(ScheduledRun, TheLogShowsControlBytesEscaped) {
  SetUpBoard();
  WriteSettings(DatFile(), Screen(L"NO\x1b]52;c;eA==\x07SUCH\\HELLO1"));
  const Result result = Run();
  EXPECT_EQ(result.status, 1u);
  const std::string log = ReadAll(Log());
  EXPECT_EQ(log.find('\x1b'), std::string::npos) << test::Visible(log);
  EXPECT_EQ(log.find('\x07'), std::string::npos) << test::Visible(log);
  EXPECT_NE(log.find("NO\\x1B]52;c;eA==\\x07SUCH"), std::string::npos) << test::Visible(log);
}

// The screens' lines end in CR LF, and so do those of the file --preview writes them to.
TEST_F(ScheduledRun, PreviewRedirectedToAFileEndsItsLinesInOneCrLf) {
  SetUpBoard();
  WriteSettings(DatFile(), Screen(L"HELLO1"));
  const Result result = Run(L"--preview");
  EXPECT_EQ(result.status, 0u) << result.err;
  EXPECT_NE(result.out.find("ALICE"), std::string::npos) << test::Visible(result.out);
  EXPECT_EQ(result.out.find("\r\r"), std::string::npos) << test::Visible(result.out);
  for (size_t at = result.out.find('\n'); at != std::string::npos;
       at = result.out.find('\n', at + 1)) {
    ASSERT_TRUE(at > 0 && result.out[at - 1] == '\r') << test::Visible(result.out);
  }
}

// Windows has no drive map and its window is built in: --help offers neither --map nor the
// statuses of a window that could not be loaded.
TEST_F(ScheduledRun, HelpListsWhatWindowsHas) {
  SetUpBoard();
  const Result result = Run(L"--help");
  EXPECT_EQ(result.status, 0u);
  EXPECT_NE(result.out.find("/W"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("5 a bad command line"), std::string::npos) << result.out;
  for (const char* absent : {"--map", "Linux", "window library", "no display"}) {
    EXPECT_EQ(result.out.find(absent), std::string::npos) << absent << " in:\n" << result.out;
  }
}

}  // namespace
}  // namespace velomire
