// Drives the real velomire.exe window from another process, as a user would: it finds the window
// and its controls, presses buttons and keys and picks menu items through window messages, reads
// the message boxes, and checks the settings file and the screens the program leaves behind.
//
// Run by scripts/windows-test.sh under Wine, with the demo BBS laid out as C:\TARQUEL and two
// variables: VELOMIRE_PROGRAM, the velomire.exe to test, and VELOMIRE_EXPECTED, the folder of the
// BBS tree after the Linux build's "velomire /W" on the same files and date.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/setup_layout.h"
#include "platform/code_page.h"
#include "tests/win32/wine_start.h"
#include "views/win32/controls.h"
#include "views/win32/display_scale.h"
#include "views/win32/resource.h"

namespace velomire::win32 {
namespace {

using namespace std::chrono_literals;

constexpr char kBbsDatFile[] = "C:\\TARQUEL\\TARQUEL.DAT";
constexpr char kHelloScreen[] = "C:\\TARQUEL\\SCREEN\\HELLO1";
constexpr char kBulletinScreen[] = "C:\\TARQUEL\\BLT\\BDAY";
// The identifiers Windows gives the text and the icon of a message box.
constexpr int kMessageBoxText = 0xFFFF;
constexpr int kMessageBoxIcon = 20;

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : value;
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Makes CR and 8-bit bytes readable in a failed comparison.
std::string Visible(const std::string& bytes) {
  std::string shown;
  for (const unsigned char c : bytes) {
    if (c == '\r') {
      shown += "\\r";
    } else if (c < 0x20 || c >= 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
      shown += escaped;
    } else {
      shown += static_cast<char>(c);
    }
  }
  return shown;
}

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

LRESULT Send(HWND window, UINT message, WPARAM wparam = 0, LPARAM lparam = 0) {
  DWORD_PTR result = 0;
  SendMessageTimeoutA(window, message, wparam, lparam, SMTO_ABORTIFHUNG, 10000, &result);
  return static_cast<LRESULT>(result);
}

// WM_GETTEXT, which the system carries across the process boundary.
std::string TextOf(HWND window) {
  std::string text(static_cast<size_t>(Send(window, WM_GETTEXTLENGTH)) + 1, '\0');
  text.resize(static_cast<size_t>(
      Send(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()))));
  return text;
}

std::string ClassOf(HWND window) {
  char name[64] = {};
  GetClassNameA(window, name, sizeof name);
  return name;
}

// The rectangle of `control` in its parent's client coordinates.
RECT PlaceInParent(HWND control) {
  RECT place;
  GetWindowRect(control, &place);
  MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&place), 2);
  return place;
}

std::string Show(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + " " +
         std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top);
}

std::string NameOf(HWND control) {
  const int id = GetDlgCtrlID(control);
  if (id >= kPanel3D1 && id <= kTestButton) return std::string(DesignOf(id).name);
  return control == nullptr ? "nothing" : "window " + ClassOf(control);
}

// What a message box shows.
struct ShownBox {
  std::string title;
  std::string text;
  bool icon = false;
  int buttons = 0;
};

// The settings file as the program writes it, with every key in place.
struct SettingsFile {
  std::string bbs_names = "SysopFirst=Sam\r\nSysopLast=Sysop\r\nBBSName=Velomire Demo BBS\r\n";
  std::string first_run = " 0";
  std::string dat_file = kBbsDatFile;
  std::string hello = "-1";
  std::string hello_screen = kHelloScreen;
  std::string bulletin = "-1";
  std::string bulletin_screen = kBulletinScreen;

  std::string Bytes() const {
    return "[UserInfo]\r\n" + bbs_names + "FirstRun=" + first_run + "\r\nDatFile=" + dat_file +
           "\r\n[Files Setup]\r\nHello=" + hello + "\r\nHelloScreen=" + hello_screen +
           "\r\nBulletin=" + bulletin + "\r\nBulletinScreen=" + bulletin_screen + "\r\n";
  }
};

SettingsFile NeverSetUp() {
  SettingsFile settings;
  settings.bbs_names = "SysopFirst=\r\nSysopLast=\r\nBBSName=\r\n";
  settings.first_run = "-1";
  return settings;
}

// velomire.exe in `folder` below C:\VELOWIN with its settings file; gives the program's path.
std::string LayOutProgram(const std::string& folder, const SettingsFile& settings) {
  CreateDirectoryA("C:\\VELOWIN", nullptr);
  CreateDirectoryA(folder.c_str(), nullptr);
  std::string program = folder + "\\velomire.exe";
  EXPECT_TRUE(CopyFileA(Environment("VELOMIRE_PROGRAM").c_str(), program.c_str(), FALSE))
      << "cannot copy " << Environment("VELOMIRE_PROGRAM");
  WriteBytes(folder + "\\velomir.INI", settings.Bytes());
  return program;
}

// CreateProcess for `program` with `arguments`, in `folder`.
BOOL CreateProcessIn(const std::string& folder, const std::string& program,
                     const std::string& arguments, PROCESS_INFORMATION& process) {
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  std::string command = "\"" + program + "\"" + arguments;
  return CreateProcessA(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        folder.c_str(), &startup, &process);
}

// One velomire.exe with its settings file in a folder of its own, started without "/W".
class SetupWindowProcess {
 public:
  SetupWindowProcess(const std::string& folder, const SettingsFile& settings)
      : settings_path_(folder + "\\velomir.INI") {
    const std::string program = LayOutProgram(folder, settings);
    const StartedProgram started = StartProgram(
        [&](PROCESS_INFORMATION& process) { return CreateProcessIn(folder, program, "", process); },
        program);
    process_ = started.process;
    EXPECT_TRUE(started.last.created &&
                WaitUntil([this] { return (window_ = FindOwnWindow(kSetupWindowClass)); }))
        << "the setup window did not appear: " << Describe(started.last) << ", after "
        << started.starts << " start(s)";
  }

  ~SetupWindowProcess() {
    if (process_.hProcess == nullptr) return;
    if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
      TerminateProcess(process_.hProcess, 99);
    }
    CloseHandle(process_.hProcess);
    CloseHandle(process_.hThread);
  }

  HWND window() const { return window_; }
  HWND Control(int id) const {
    HWND panel = GetDlgItem(window_, kPanel3D1);
    HWND in_panel = GetDlgItem(panel, id);
    return in_panel != nullptr ? in_panel : GetDlgItem(window_, id);
  }
  std::string SettingsBytes() const { return ReadBytes(settings_path_); }

  HWND Focus() const {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(process_.dwThreadId, &info);
    return info.hwndFocus;
  }

  // A key pressed and released on the control with the focus, through the program's queue.
  void PressKey(WPARAM key) const {
    HWND target = Focus();
    const LPARAM scan = static_cast<LPARAM>(MapVirtualKeyA(static_cast<UINT>(key), 0)) << 16;
    PostMessageA(target, WM_KEYDOWN, key, scan | 1);
    // A release: the key was down before and is up now.
    PostMessageA(target, WM_KEYUP, key, scan | 1 | (LPARAM{3} << 30));
  }

  // What Windows sends when the window has moved to a display of `dpi` pixels to the inch: the
  // frame it suggests, with its top-left corner at `corner`, lies in the program's own memory.
  void MoveToDisplayOf(int dpi, POINT corner) const {
    RECT suggested;
    GetWindowRect(window_, &suggested);
    OffsetRect(&suggested, corner.x - suggested.left, corner.y - suggested.top);
    void* remote = VirtualAllocEx(process_.hProcess, nullptr, sizeof suggested,
                                  MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    ASSERT_NE(remote, nullptr);
    WriteProcessMemory(process_.hProcess, remote, &suggested, sizeof suggested, nullptr);
    Send(window_, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(remote));
    VirtualFreeEx(process_.hProcess, remote, 0, MEM_RELEASE);
  }

  // Tab, then the control that has the focus once it moved.
  HWND Tab() const {
    HWND before = Focus();
    PressKey(VK_TAB);
    WaitUntil([&] { return Focus() != before; }, 5s);
    return Focus();
  }

  // A click on a button or box that shows nothing modal; returns when the click is handled.
  void Click(int id) const { Send(Control(id), BM_CLICK); }
  // A click after which the program may show a message box or end.
  void ClickLater(int id) const { PostMessageA(Control(id), BM_CLICK, 0, 0); }
  void Menu(int id) const { PostMessageA(window_, WM_COMMAND, MAKEWPARAM(id, 0), 0); }
  void SetText(int id, const std::string& text) const {
    Send(Control(id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }
  // Typed as Unicode, whatever the ANSI code page holds.
  void SetWideText(int id, const std::wstring& text) const {
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(Control(id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()),
                        SMTO_ABORTIFHUNG, 10000, &ignored);
  }
  std::wstring WideText(int id) const {
    std::wstring text(4096, L'\0');
    DWORD_PTR length = 0;
    SendMessageTimeoutW(Control(id), WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                        SMTO_ABORTIFHUNG, 10000, &length);
    text.resize(length);
    return text;
  }

  // The next message box or dialog of the program titled `title` (any title when empty).
  HWND WaitForDialog(const std::string& title = {}) const {
    HWND found = nullptr;
    WaitUntil([&] {
      found = FindOwnWindow("#32770");
      return found != nullptr && (title.empty() || TextOf(found) == title);
    });
    return found;
  }

  // Whether a message box or dialog of the program is up once the window has handled what was
  // sent to it before: a box shown in that handling is up by then.
  bool ShowsADialogNow() const {
    Send(window_, WM_NULL);
    return FindOwnWindow("#32770") != nullptr;
  }

  // Reads the message box that comes up next and closes it with its OK button.
  ShownBox AnswerMessageBox() const {
    ShownBox shown;
    HWND box = WaitForDialog();
    if (box == nullptr) return shown;
    shown.title = TextOf(box);
    shown.text = TextOf(GetDlgItem(box, kMessageBoxText));
    HWND icon = GetDlgItem(box, kMessageBoxIcon);
    shown.icon = icon != nullptr && IsWindowVisible(icon) && Send(icon, STM_GETICON) != 0;
    for (HWND child = GetWindow(box, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
      if (ClassOf(child) == "Button" && IsWindowVisible(child)) ++shown.buttons;
    }
    PostMessageA(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
    WaitUntil([&] { return !IsWindow(box); });
    return shown;
  }

  // The exit status once the program has ended, or STILL_ACTIVE when it goes on running.
  DWORD WaitForExit(DWORD milliseconds = 20000) const {
    WaitForSingleObject(process_.hProcess, milliseconds);
    DWORD status = 0;
    GetExitCodeProcess(process_.hProcess, &status);
    return status;
  }

 private:
  // A visible top-level window of the program's own of class `window_class`.
  HWND FindOwnWindow(const std::string& window_class) const {
    return FindWindowOf(process_.dwProcessId, window_class);
  }

  std::string settings_path_;
  PROCESS_INFORMATION process_{};
  HWND window_ = nullptr;
};

class SetupWindowDriverTest : public testing::Test {
 protected:
  void SetUp() override {
    if (Environment("VELOMIRE_PROGRAM").empty()) GTEST_SKIP() << "VELOMIRE_PROGRAM is not set";
    // Measures in the display's real pixels, as the program lays itself out.
    SetProcessDPIAware();
  }

  // A folder of this test's own under C:\VELOWIN.
  static std::string Folder() {
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->name());
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    return "C:\\VELOWIN\\" + name;
  }
};

// The pixels to the inch the window is laid out for: those of the display, which the test script
// sets through Wine's LogPixels and names in VELOMIRE_DPI.
int ExpectedDpi() {
  const std::string dpi = Environment("VELOMIRE_DPI");
  return dpi.empty() ? kDefaultDpi : std::stoi(dpi);
}

static_assert(TwipsToPixels(kClientArea.width) == 462 && TwipsToPixels(kClientArea.height) == 212,
              "at 96 pixels to the inch the window keeps its size to the pixel");

TEST_F(SetupWindowDriverTest, PlacesTheWindowAndEveryControlFromTheTwipsTable) {
  SetupWindowProcess program(Folder(), SettingsFile{});
  HWND window = program.window();
  const int dpi = ExpectedDpi();
  EXPECT_EQ(WindowDpi(window), dpi) << "the program does not follow the display's scale";
  RECT client;
  GetClientRect(window, &client);
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  EXPECT_EQ(origin.x, TwipsToPixels(kClientArea.left, dpi));
  EXPECT_EQ(origin.y, TwipsToPixels(kClientArea.top, dpi));
  EXPECT_EQ(client.right, TwipsToPixels(kClientArea.width, dpi));
  EXPECT_EQ(client.bottom, TwipsToPixels(kClientArea.height, dpi));
  const LONG style = GetWindowLongA(window, GWL_STYLE);
  EXPECT_EQ(style & (WS_THICKFRAME | WS_MAXIMIZEBOX), 0) << "the border must be fixed";
  EXPECT_EQ(TextOf(window), "Velomire v0.1");

  HWND panel = GetDlgItem(window, kPanel3D1);
  for (const ControlDesign& design : kControls) {
    HWND control = program.Control(IdOf(design));
    ASSERT_NE(control, nullptr) << design.name;
    const bool on_panel = design.kind != ControlKind::kPanel && design.kind != ControlKind::kButton;
    EXPECT_EQ(GetParent(control), on_panel ? panel : window) << design.name;
    EXPECT_EQ(Show(PlaceInParent(control)), Show(PixelRectOf(IdOf(design), dpi))) << design.name;
  }
  const std::pair<int, const char*> texts[] = {
      {kPanel3D1, "Velomire Setup"},
      {kLabel2, "Path\\Filename to Tarquel.DAT:"},
      {kLabel1Row1, "Path\\Filename of HELLO screen:"},
      {kLabel1Row2, "Path\\Filename of Bulletin:"},
      {kTxtDatFile, kBbsDatFile},
      {kChkHello, ""},
      {kChkBlt, ""},
      {kOkButton, "OK"},
      {kCancelButton, "Cancel"},
      {kTestButton, "Test"},
  };
  for (const auto& [id, text] : texts) EXPECT_EQ(TextOf(program.Control(id)), text) << id;
  EXPECT_EQ(GetWindowLongA(program.Control(kLabel2), GWL_STYLE) & SS_TYPEMASK, SS_RIGHT);
  EXPECT_TRUE(GetWindowLongA(program.Control(kTxtDatFile), GWL_STYLE) & ES_AUTOHSCROLL);
  EXPECT_EQ(Send(program.Control(kTxtDatFile), EM_GETLIMITTEXT), 0x7FFFFFFE);

  program.ClickLater(kCancelButton);
  EXPECT_EQ(program.WaitForExit(), 0u);
}

// What the screen shows of a control's client area.
class Picture {
 public:
  // `fill` is the colour of the control's background.
  Picture(HWND control, COLORREF fill)
      : fill_((GetRValue(fill) << 16) | (GetGValue(fill) << 8) | GetBValue(fill)) {
    RECT area;
    GetClientRect(control, &area);
    MapWindowPoints(control, nullptr, reinterpret_cast<POINT*>(&area), 2);
    width_ = area.right - area.left;
    height_ = area.bottom - area.top;
    BITMAPINFO format{};
    format.bmiHeader = {sizeof(BITMAPINFOHEADER), width_, -height_, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width_, height_, screen, area.left, area.top, SRCCOPY);
    GdiFlush();
    const auto* first = static_cast<const std::uint32_t*>(bits);
    pixels_.assign(first, first + static_cast<size_t>(width_) * height_);
    SelectObject(memory, previous);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
  }

  int width() const { return width_; }
  int height() const { return height_; }
  bool Ink(int x, int y) const { return (At(x, y) & 0xFFFFFF) != fill_; }
  // The smallest rectangle that holds every pixel of ink (right and bottom exclusive).
  RECT InkBounds() const {
    RECT bounds{width_, height_, 0, 0};
    for (int y = 0; y < height_; ++y) {
      for (int x = 0; x < width_; ++x) {
        if (!Ink(x, y)) continue;
        bounds = {std::min<LONG>(bounds.left, x), std::min<LONG>(bounds.top, y),
                  std::max<LONG>(bounds.right, x + 1), std::max<LONG>(bounds.bottom, y + 1)};
      }
    }
    return bounds;
  }
  // Whether the top row or the right column, which the box itself leaves free, shows anything.
  bool InkOnEdge() const {
    for (int x = 0; x < width_; ++x) {
      if (Ink(x, 0)) return true;
    }
    for (int y = 0; y < height_; ++y) {
      if (Ink(width_ - 1, y)) return true;
    }
    return false;
  }

 private:
  std::uint32_t At(int x, int y) const { return pixels_[static_cast<size_t>(y) * width_ + x]; }

  std::uint32_t fill_;
  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint32_t> pixels_;
};

constexpr COLORREF kGrey = RGB(kButtonFace.red, kButtonFace.green, kButtonFace.blue);

// The width of `text` in the window's control font at `dpi`, as the system draws it.
int TextWidth(const std::string& text, int dpi) {
  LOGFONTW font{};
  font.lfHeight = -PointsToPixels(kControlFont.points, dpi);
  font.lfCharSet = DEFAULT_CHARSET;
  WideFromCodePage(CP_ACP, kControlFont.face).copy(font.lfFaceName, LF_FACESIZE - 1);
  HFONT handle = CreateFontIndirectW(&font);
  HDC screen = GetDC(nullptr);
  HGDIOBJ previous = SelectObject(screen, handle);
  SIZE size{};
  GetTextExtentPoint32A(screen, text.data(), static_cast<int>(text.size()), &size);
  SelectObject(screen, previous);
  ReleaseDC(nullptr, screen);
  DeleteObject(handle);
  return size.cx;
}

// Returns once what the window has drawn so far is on the screen: Wine puts a window's drawing
// there when its thread goes back to waiting for messages, which a second message sent after
// the first shows it has done.
void AwaitDrawing(HWND window) {
  Send(window, WM_NULL);
  Send(window, WM_NULL);
}

// What the screen shows cut of the labels' texts (each whole on one line, right-aligned) and of
// `tall` in the two screen fields, in the window's font at `dpi`: a line for each, none when
// every text is whole.
std::string CutTexts(const SetupWindowProcess& program, const std::string& tall, int dpi) {
  std::string cut;
  const auto note = [&](const std::string& what, const Picture& picture, const RECT& ink) {
    cut += what + ": ink " + Show(ink) + " in " + std::to_string(picture.width()) + "x" +
           std::to_string(picture.height()) + " at " + std::to_string(dpi) + " DPI\n";
  };
  for (int id : {kLabel2, kLabel1Row1, kLabel1Row2}) {
    const std::string text(DesignOf(id).text);
    const Picture label(program.Control(id), kGrey);
    const RECT ink = label.InkBounds();
    // On one line, right-aligned, with nothing cut at either side, the top or the bottom.
    if (ink.left <= 0 || ink.top <= 0 || ink.bottom >= label.height() ||
        ink.right - ink.left < TextWidth(text, dpi) * 9 / 10) {
      note(text, label, ink);
    }
  }
  for (int id : {kTxtHelloScreen, kTxtBltScreen}) {
    const Picture field(program.Control(id), GetSysColor(COLOR_WINDOW));
    const RECT ink = field.InkBounds();
    // Nothing reaches the field's bottom edge.
    if (ink.bottom >= field.height() || ink.right - ink.left < TextWidth(tall, dpi) * 9 / 10) {
      note(NameOf(program.Control(id)), field, ink);
    }
  }
  return cut;
}

// Every label of `program` shows its whole text on one line and no field's text is cut, in the
// window's font at `dpi`.
void ExpectWholeTexts(const SetupWindowProcess& program, int dpi) {
  // Capitals, descenders and the underscore: the full height of the font. The fields without
  // the focus show no selection.
  const std::string tall = "C:\\TARQUEL\\Jgjpqy_|";
  program.SetText(kTxtHelloScreen, tall);
  program.SetText(kTxtBltScreen, tall);
  RedrawWindow(program.window(), nullptr, nullptr,
               RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  AwaitDrawing(program.window());
  // The display server may still be taking in the program's last drawing.
  std::string cut;
  WaitUntil([&] { return (cut = CutTexts(program, tall, dpi)).empty(); }, 10s);
  EXPECT_EQ(cut, "");
}

void ExpectPlacesAt(const SetupWindowProcess& program, int dpi) {
  RECT client;
  GetClientRect(program.window(), &client);
  EXPECT_EQ(client.right, TwipsToPixels(kClientArea.width, dpi));
  EXPECT_EQ(client.bottom, TwipsToPixels(kClientArea.height, dpi));
  for (const ControlDesign& design : kControls) {
    EXPECT_EQ(Show(PlaceInParent(program.Control(IdOf(design)))),
              Show(PixelRectOf(IdOf(design), dpi)))
        << design.name << " at " << dpi << " DPI";
  }
}

TEST_F(SetupWindowDriverTest, EveryLabelShowsItsWholeTextAndNoFieldTextIsCut) {
  SetupWindowProcess program(Folder(), SettingsFile{});
  ExpectWholeTexts(program, ExpectedDpi());
  program.ClickLater(kCancelButton);
  EXPECT_EQ(program.WaitForExit(), 0u);
}

TEST_F(SetupWindowDriverTest, MovedToADisplayOfAnotherScaleTheWindowLaysItselfOutAgain) {
  SetupWindowProcess program(Folder(), SettingsFile{});
  const int dpi = ExpectedDpi();
  const int other = dpi == 144 ? 96 : 144;
  for (const int now : {other, dpi}) {
    const POINT corner{20, 30};
    program.MoveToDisplayOf(now, corner);
    RECT frame;
    GetWindowRect(program.window(), &frame);
    EXPECT_EQ(frame.left, corner.x) << "the frame goes where the system suggests";
    EXPECT_EQ(frame.top, corner.y);
    ExpectPlacesAt(program, now);
    ExpectWholeTexts(program, now);
  }
  program.ClickLater(kCancelButton);
  EXPECT_EQ(program.WaitForExit(), 0u);
}

TEST_F(SetupWindowDriverTest, AFocusedBoxShowsADottedRectangleAndAFocusedButtonStaysPlain) {
  SetupWindowProcess program(Folder(), SettingsFile{});
  // Whether the screen shows the focus cue on `cued` and none on `plain`; the display server may
  // still be taking in the program's last drawing.
  const auto shows_cue_on = [&](int cued, int plain) {
    AwaitDrawing(program.window());
    return WaitUntil(
        [&] {
          return Picture(program.Control(cued), kGrey).InkOnEdge() &&
                 !Picture(program.Control(plain), kGrey).InkOnEdge();
        },
        10s);
  };
  while (program.Focus() != program.Control(kChkHello)) program.Tab();
  EXPECT_TRUE(shows_cue_on(kChkHello, kChkBlt)) << "no focus cue on chkhello, or one on chkblt";
  program.Tab();
  EXPECT_TRUE(shows_cue_on(kChkBlt, kChkHello)) << "no focus cue on chkblt, or one on chkhello";

  for (int id : {kOkButton, kCancelButton, kTestButton}) {
    program.Tab();
    ASSERT_EQ(program.Focus(), program.Control(id));
    EXPECT_EQ(GetWindowLongA(program.Control(id), GWL_STYLE) & BS_TYPEMASK, BS_PUSHBUTTON)
        << NameOf(program.Control(id)) << " took the look of a default button";
  }
  program.ClickLater(kCancelButton);
  EXPECT_EQ(program.WaitForExit(), 0u);
}

TEST_F(SetupWindowDriverTest, TabsInOrderSkippingADisabledFieldAndSelectsOnEntry) {
  SetupWindowProcess program(Folder(), SettingsFile{});
  // A field that is entered selects its first 100 characters.
  program.SetText(kTxtBltScreen, std::string(120, 'x'));
  ASSERT_EQ(program.Focus(), program.Control(kTxtDatFile));
  EXPECT_EQ(Send(program.Control(kTxtDatFile), EM_GETSEL), MAKELONG(0, 22));

  const int all_enabled[] = {kTxtHelloScreen, kTxtBltScreen, kChkHello,   kChkBlt,
                             kOkButton,       kCancelButton, kTestButton, kTxtDatFile};
  for (int id : all_enabled) EXPECT_EQ(NameOf(program.Tab()), NameOf(program.Control(id)));
  program.Tab();
  program.Tab();
  EXPECT_EQ(Send(program.Control(kTxtBltScreen), EM_GETSEL), MAKELONG(0, 100));

  // Turning a box off disables its field at once, and Tab passes it by.
  program.Click(kChkHello);
  EXPECT_FALSE(IsWindowEnabled(program.Control(kTxtHelloScreen)));
  EXPECT_TRUE(IsWindowEnabled(program.Control(kTxtBltScreen)));
  const int hello_off[] = {kChkBlt,     kOkButton,     kCancelButton, kTestButton,
                           kTxtDatFile, kTxtBltScreen, kChkHello};
  for (int id : hello_off) EXPECT_EQ(NameOf(program.Tab()), NameOf(program.Control(id)));
  program.Click(kChkHello);
  EXPECT_TRUE(IsWindowEnabled(program.Control(kTxtHelloScreen)));
  program.Click(kChkBlt);
  EXPECT_FALSE(IsWindowEnabled(program.Control(kTxtBltScreen)));

  program.ClickLater(kCancelButton);
  EXPECT_EQ(program.WaitForExit(), 0u);
}

TEST_F(SetupWindowDriverTest, EnterAndEscapePressNoButton) {
  SetupWindowProcess program(Folder(), SettingsFile{});
  for (int id : {kTxtDatFile, kOkButton, kCancelButton, kTestButton}) {
    for (int tabs = 0; tabs < 8 && program.Focus() != program.Control(id); ++tabs) program.Tab();
    ASSERT_EQ(program.Focus(), program.Control(id));
    program.PressKey(VK_RETURN);
    program.PressKey(VK_ESCAPE);
    // The keys are handled in the order they were posted: once the Tab has moved the focus,
    // Enter and Escape are done with.
    program.Tab();
    ASSERT_EQ(program.WaitForExit(0), STILL_ACTIVE) << NameOf(program.Control(id));
    EXPECT_EQ(FindWindowA("#32770", nullptr), nullptr) << NameOf(program.Control(id));
  }
  program.ClickLater(kCancelButton);
  EXPECT_EQ(program.WaitForExit(), 0u);
}

TEST_F(SetupWindowDriverTest, TestWritesTheScreensOfTheLinuxBuildAndReportsThem) {
  const std::string expected = Environment("VELOMIRE_EXPECTED");
  ASSERT_FALSE(expected.empty()) << "VELOMIRE_EXPECTED is not set";
  SetupWindowProcess program(Folder(), NeverSetUp());
  EXPECT_EQ(TextOf(program.window()), "Velomire");
  const char* const screens[] = {"SCREEN\\HELLO1", "SCREEN\\HELLO1c", "BLT\\BDAY", "BLT\\BDAYc"};
  for (const char* screen : screens) DeleteFileA((std::string("C:\\TARQUEL\\") + screen).c_str());

  program.ClickLater(kTestButton);
  const ShownBox done = program.AnswerMessageBox();
  EXPECT_EQ(done.title, "Done!");
  EXPECT_EQ(Visible(done.text),
            Visible(std::string(kHelloScreen) + " written to disk!\r" + kHelloScreen +
                    "c written to disk!\r" + kBulletinScreen + " written to disk!\r" +
                    kBulletinScreen + "c written to disk!"));
  EXPECT_FALSE(done.icon);
  EXPECT_EQ(done.buttons, 1);
  for (const char* screen : screens) {
    const std::string written = ReadBytes(std::string("C:\\TARQUEL\\") + screen);
    EXPECT_FALSE(written.empty()) << screen;
    EXPECT_EQ(Visible(written), Visible(ReadBytes(expected + "\\" + screen))) << screen;
  }
  EXPECT_EQ(TextOf(program.window()), "Velomire v0.1");
  EXPECT_EQ(Visible(program.SettingsBytes()), Visible(SettingsFile{}.Bytes()));

  program.ClickLater(kCancelButton);
  EXPECT_EQ(program.WaitForExit(), 0u);
  EXPECT_EQ(Visible(program.SettingsBytes()), Visible(SettingsFile{}.Bytes()));
}

// How the window is left after the same changes, and what the settings file then holds.
struct EndingCase {
  // Read by the test names of INSTANTIATE_TEST_SUITE_P, which cppcheck cannot see into.
  // cppcheck-suppress unusedStructMember
  const char* name;
  std::function<void(const SetupWindowProcess&)> end;
  std::function<void(SettingsFile&)> saved;
};

constexpr char kNewDatFile[] = "C:\\TARQUEL\\.\\TARQUEL.DAT";
// 8-bit bytes of the ANSI code page pass through the field unchanged.
constexpr char kNewHelloScreen[] = "C:\\TARQUEL\\SCREEN\\H\xc9LL\xd6\xe9";
constexpr char kNewBulletinScreen[] = "C:\\TARQUEL\\BLT\\BDAY2";

void CopyScreenPaths(SettingsFile& settings) {
  settings.hello_screen = kNewHelloScreen;
  settings.bulletin_screen = kNewBulletinScreen;
}

class EndingTest : public SetupWindowDriverTest, public testing::WithParamInterface<EndingCase> {};

TEST_P(EndingTest, LeavesTheSettingsFileAsTheWayOfLeavingSays) {
  SetupWindowProcess program(Folder(), SettingsFile{});
  program.SetText(kTxtDatFile, kNewDatFile);
  program.SetText(kTxtHelloScreen, kNewHelloScreen);
  program.SetText(kTxtBltScreen, kNewBulletinScreen);
  program.Click(kChkBlt);

  GetParam().end(program);
  EXPECT_EQ(program.WaitForExit(), 0u);
  SettingsFile expected;
  GetParam().saved(expected);
  EXPECT_EQ(Visible(program.SettingsBytes()), Visible(expected.Bytes()));
}

INSTANTIATE_TEST_SUITE_P(
    EveryWay, EndingTest,
    testing::Values(
        EndingCase{"Ok", [](const SetupWindowProcess& p) { p.ClickLater(kOkButton); },
                   [](SettingsFile& s) {
                     s.dat_file = kNewDatFile;
                     CopyScreenPaths(s);
                     s.bulletin = "0";
                   }},
        EndingCase{"Cancel", [](const SetupWindowProcess& p) { p.ClickLater(kCancelButton); },
                   [](SettingsFile&) {}},
        EndingCase{"FileExit", [](const SetupWindowProcess& p) { p.Menu(kMnuExit); },
                   CopyScreenPaths},
        EndingCase{"Close",
                   [](const SetupWindowProcess& p) { PostMessageA(p.window(), WM_CLOSE, 0, 0); },
                   CopyScreenPaths}),
    [](const testing::TestParamInfo<EndingCase>& info) { return std::string(info.param.name); });

// A field whose text the settings file could not give back as it is.
struct RefusedCase {
  // cppcheck-suppress unusedStructMember
  const char* name;
  int field;
  std::wstring text;
  std::string message;
};

class RefusedTest : public SetupWindowDriverTest,
                    public testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedTest, EveryWayOfSavingRefusesItAndTheSettingsFileStaysAsItWas) {
  const RefusedCase& refused = GetParam();
  SetupWindowProcess program(Folder(), SettingsFile{});
  program.SetWideText(refused.field, refused.text);
  // The field holds the text as typed.
  EXPECT_EQ(program.WideText(refused.field), refused.text);

  for (int button : {kOkButton, kTestButton}) {
    program.ClickLater(button);
    const ShownBox shown = program.AnswerMessageBox();
    EXPECT_EQ(shown.title, "Velomire");
    EXPECT_EQ(shown.text, refused.message);
  }
  if (refused.field != kTxtDatFile) {
    // File Exit keeps the window open for the sysop to mend the field; a close is never refused.
    program.Menu(kMnuExit);
    EXPECT_EQ(program.AnswerMessageBox().text, refused.message);
    EXPECT_EQ(program.WaitForExit(0), STILL_ACTIVE);
    PostMessageA(program.window(), WM_CLOSE, 0, 0);
    EXPECT_EQ(program.AnswerMessageBox().text, refused.message);
  } else {
    program.ClickLater(kCancelButton);
  }
  EXPECT_EQ(program.WaitForExit(), 0u);
  EXPECT_EQ(Visible(program.SettingsBytes()), Visible(SettingsFile{}.Bytes()));
}

constexpr char kCannotHold[] =
    " holds a character that the settings file cannot hold. Nothing was saved.";
constexpr char kTooLong[] =
    " is longer than the 99 characters that the settings file keeps. Nothing was saved.";

INSTANTIATE_TEST_SUITE_P(
    Fields, RefusedTest,
    testing::Values(RefusedCase{"Cyrillic", kTxtHelloScreen,
                                L"C:\\TARQUEL\\SCREEN\\\u043f\u0440\u0438\u0432\u0435\u0442",
                                std::string("Path\\Filename of HELLO screen") + kCannotHold},
                    RefusedCase{"Greek", kTxtDatFile, L"C:\\TARQUEL\\\u03b1.DAT",
                                std::string("Path\\Filename to Tarquel.DAT") + kCannotHold},
                    RefusedCase{"HundredCharacters", kTxtBltScreen,
                                L"C:\\" + std::wstring(97, L'B'),
                                std::string("Path\\Filename of Bulletin") + kTooLong}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

TEST_F(SetupWindowDriverTest, AFailedCheckShowsItsMessagesAndSavesNothing) {
  SetupWindowProcess program(Folder(), NeverSetUp());
  const std::string missing = "C:\\NOWHERE\\TARQUEL.DAT";
  program.SetText(kTxtDatFile, missing);

  program.ClickLater(kOkButton);
  const ShownBox ok = program.AnswerMessageBox();
  EXPECT_EQ(ok.title, "Velomire");
  EXPECT_EQ(ok.text, missing + " not found! Please try again");
  EXPECT_EQ(ok.buttons, 1);

  // One box, as for OK.
  program.ClickLater(kTestButton);
  const ShownBox test = program.AnswerMessageBox();
  EXPECT_EQ(test.title, "Velomire");
  EXPECT_EQ(test.text, missing + " not found! Please try again");
  EXPECT_EQ(test.buttons, 1);
  EXPECT_FALSE(program.ShowsADialogNow()) << "a second message box";
  EXPECT_EQ(program.WaitForExit(0), STILL_ACTIVE);
  EXPECT_EQ(TextOf(program.window()), "Velomire");

  program.ClickLater(kCancelButton);
  EXPECT_EQ(program.WaitForExit(), 0u);
  EXPECT_EQ(program.SettingsBytes(), NeverSetUp().Bytes());
}

TEST_F(SetupWindowDriverTest, AboutIsModalCentredAndClosedByOkay) {
  SetupWindowProcess program(Folder(), SettingsFile{});
  program.Menu(kMnuAbout);
  HWND about = program.WaitForDialog("About Velomire");
  ASSERT_NE(about, nullptr);
  EXPECT_FALSE(IsWindowEnabled(program.window())) << "the about box must be modal";
  EXPECT_EQ(TextOf(GetDlgItem(about, VELOMIRE_ABOUT_TITLE_LINE)), "Velomire v0.1");
  EXPECT_EQ(TextOf(GetDlgItem(about, VELOMIRE_ABOUT_THANKS_LINE)),
            "\"Thanks for using Velomire! I hope you find it useful.\"");
  EXPECT_EQ(TextOf(GetDlgItem(about, IDOK)), "Okay!");
  RECT box, work;
  GetWindowRect(about, &box);
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  EXPECT_LE(std::abs((box.left + box.right) - (work.left + work.right)), 1);
  EXPECT_LE(std::abs((box.top + box.bottom) - (work.top + work.bottom)), 1);

  PostMessageA(GetDlgItem(about, IDOK), BM_CLICK, 0, 0);
  EXPECT_TRUE(WaitUntil([&] { return !IsWindow(about); }));
  EXPECT_TRUE(IsWindowEnabled(program.window()));
  program.ClickLater(kCancelButton);
  EXPECT_EQ(program.WaitForExit(), 0u);
}

// A copy of `program` beside it whose loading fails as it does when Wine fails a start: it asks
// for a library that does not exist.
std::string ProgramWithoutALibrary(const std::string& program) {
  std::string image = ReadBytes(program);
  const std::string library = "GDI32.dll";
  for (size_t at = image.find(library); at != std::string::npos; at = image.find(library, at)) {
    image.replace(at, library.size(), "GDI3X.dll");
  }
  std::string copy = program.substr(0, program.size() - 4) + "-without-gdi.exe";
  WriteBytes(copy, image);
  return copy;
}

// A file beside `program` that starts like a program and is none, which CreateProcess refuses.
std::string NoProgram(const std::string& program) {
  std::string garbled = program.substr(0, program.size() - 4) + "-garbled.exe";
  WriteBytes(garbled, "MZ" + std::string(62, '\0'));
  return garbled;
}

// Starts of velomire.exe whose first ones run something else.
struct StartCase {
  // cppcheck-suppress unusedStructMember
  const char* name;
  // Lays out beside the program what the first starts run; gives its path.
  std::function<std::string(const std::string& program)> first;
  int starts_of_first;
  std::string arguments;
  int starts;
  std::string last;
};

class StartTest : public SetupWindowDriverTest, public testing::WithParamInterface<StartCase> {};

TEST_P(StartTest, OnlyAStartThatWineFailedIsMadeAgain) {
  const StartCase& start = GetParam();
  const std::string folder = Folder();
  const std::string program = LayOutProgram(folder, SettingsFile{});
  const std::string first = start.first(program);
  int made = 0;
  const StartedProgram started = StartProgram(
      [&](PROCESS_INFORMATION& process) {
        const std::string& file = made++ < start.starts_of_first ? first : program;
        return CreateProcessIn(folder, file, start.arguments, process);
      },
      "velomire.exe", 3);
  EXPECT_EQ(started.starts, start.starts);
  EXPECT_EQ(Describe(started.last), start.last);
  if (!started.last.created) return;
  if (!started.last.ended) {
    HWND window = FindWindowOf(started.process.dwProcessId, kSetupWindowClass);
    EXPECT_NE(window, nullptr) << "the window that came up is not the setup window";
    PostMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitForSingleObject(started.process.hProcess, 20000), WAIT_OBJECT_0);
  }
  TerminateProcess(started.process.hProcess, 99);
  CloseHandle(started.process.hProcess);
  CloseHandle(started.process.hThread);
}

constexpr char kRuns[] = "it runs";

INSTANTIATE_TEST_SUITE_P(
    FirstStarts, StartTest,
    testing::Values(StartCase{"LibraryNotFound", ProgramWithoutALibrary, 1, "", 2, kRuns},
                    StartCase{"NotAProgram", NoProgram, 1, "", 2, kRuns},
                    StartCase{"WineFailsEveryStart", ProgramWithoutALibrary, 9, "", 3,
                              "it ended with status 0xc0000135 before any window"},
                    StartCase{"TheProgramRanAndFailed",
                              [](const std::string& program) { return program; }, 9, " --bogus", 1,
                              "it ended with status 0x5 before any window"}),
    [](const testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

// "velomire.exe /W" started from a command prompt with the prompt's console as its standard
// handles: the GUI program's error line and exit status still reach the prompt. (A prompt may
// also give a GUI program no handles at all; the program then attaches to the prompt's console
// and reopens standard error there, which Wine's C runtime cannot do for a stream that never had
// a file, so that case is left to Windows.)
TEST_F(SetupWindowDriverTest, UnattendedRunReportsToTheConsoleOfItsParent) {
  const std::string folder = Folder();
  CreateDirectoryA("C:\\VELOWIN", nullptr);
  CreateDirectoryA(folder.c_str(), nullptr);
  const std::string program = folder + "\\velomire.exe";
  ASSERT_TRUE(CopyFileA(Environment("VELOMIRE_PROGRAM").c_str(), program.c_str(), FALSE));
  SettingsFile settings;
  settings.dat_file = "C:\\NOWHERE\\TARQUEL.DAT";
  WriteBytes(folder + "\\velomir.INI", settings.Bytes());

  FreeConsole();
  ASSERT_TRUE(AllocConsole());
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  HANDLE console =
      CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  &inherited, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(console, INVALID_HANDLE_VALUE);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = console;
  startup.hStdError = console;
  PROCESS_INFORMATION process{};
  std::string command = "\"" + program + "\" /W";
  ASSERT_TRUE(CreateProcessA(program.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                             folder.c_str(), &startup, &process));
  WaitForSingleObject(process.hProcess, 20000);
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  EXPECT_EQ(status, 1u);

  CONSOLE_SCREEN_BUFFER_INFO buffer{};
  GetConsoleScreenBufferInfo(console, &buffer);
  std::string shown(static_cast<size_t>(buffer.dwSize.X) * 5, ' ');
  DWORD read = 0;
  ReadConsoleOutputCharacterA(console, shown.data(), static_cast<DWORD>(shown.size()), COORD{0, 0},
                              &read);
  CloseHandle(console);
  FreeConsole();
  EXPECT_NE(shown.find("velomire: C:\\NOWHERE\\TARQUEL.DAT"), std::string::npos) << shown;
}

std::string VersionString(const std::vector<char>& info, const std::string& name) {
  void* value = nullptr;
  UINT length = 0;
  const std::string key = "\\StringFileInfo\\040904E4\\" + name;
  if (!VerQueryValueA(info.data(), key.c_str(), &value, &length)) return "(none)";
  return std::string(static_cast<const char*>(value));
}

TEST_F(SetupWindowDriverTest, TheProgramIsAStrippedGuiProgramWithItsManifestIconsAndVersion) {
  const std::string program = Environment("VELOMIRE_PROGRAM");
  const std::string image = ReadBytes(program);
  IMAGE_DOS_HEADER dos{};
  ASSERT_GT(image.size(), sizeof dos);
  std::memcpy(&dos, image.data(), sizeof dos);
  IMAGE_NT_HEADERS64 headers{};
  ASSERT_GT(image.size(), static_cast<size_t>(dos.e_lfanew) + sizeof headers);
  std::memcpy(&headers, image.data() + dos.e_lfanew, sizeof headers);
  EXPECT_EQ(headers.OptionalHeader.Subsystem, IMAGE_SUBSYSTEM_WINDOWS_GUI);
  // Stripped: no symbol table, and so no long section names such as ".debug_info".
  EXPECT_EQ(headers.FileHeader.PointerToSymbolTable, 0u);
  EXPECT_EQ(headers.FileHeader.NumberOfSymbols, 0u);

  DWORD ignored = 0;
  std::vector<char> info(GetFileVersionInfoSizeA(program.c_str(), &ignored));
  ASSERT_FALSE(info.empty()) << "no version resource";
  ASSERT_TRUE(
      GetFileVersionInfoA(program.c_str(), 0, static_cast<DWORD>(info.size()), info.data()));
  EXPECT_EQ(VersionString(info, "FileVersion"), "0.1");
  EXPECT_EQ(VersionString(info, "ProductVersion"), "0.1");
  EXPECT_EQ(VersionString(info, "ProductName"), "Velomire");

  HMODULE resources = LoadLibraryExA(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(resources, nullptr);
  HRSRC group = FindResourceA(resources, MAKEINTRESOURCEA(VELOMIRE_ICON), RT_GROUP_ICON);
  ASSERT_NE(group, nullptr);
  // The icon directory: three 16-bit words, then 14 bytes for each image, its width first and
  // its bits per pixel at byte 6.
  const auto* directory =
      static_cast<const unsigned char*>(LockResource(LoadResource(resources, group)));
  std::vector<std::string> images;
  for (int i = 0; i < directory[4]; ++i) {
    const unsigned char* entry = directory + 6 + 14 * i;
    images.push_back(std::to_string(entry[0]) + "x" + std::to_string(entry[1]) + " " +
                     std::to_string(entry[6]) + "-bit");
  }
  std::sort(images.begin(), images.end());
  EXPECT_EQ(images, (std::vector<std::string>{"16x16 32-bit", "16x16 4-bit", "32x32 32-bit",
                                              "32x32 4-bit"}));
  EXPECT_NE(FindResourceA(resources, MAKEINTRESOURCEA(1), RT_MANIFEST), nullptr);
  FreeLibrary(resources);
}

}  // namespace
}  // namespace velomire::win32
