#include "windows/setup_window.h"

#include <windows.h>

#include <array>
#include <cmath>
#include <string>
#include <string_view>

#include "app/setup_layout.h"
#include "app/setup_rules.h"
#include "windows/about_box.h"
#include "windows/controls.h"
#include "windows/resource.h"

namespace velomire {
namespace {

using namespace win32;

constexpr COLORREF kClientFill = RGB(0, 0, 64);
// The button face of the classic 3-D palette, which the layout was drawn for: the panel and its
// labels and boxes share it, so the labels' fills show no bands whatever the system's colours.
constexpr COLORREF kPanelGrey = RGB(192, 192, 192);
constexpr char kHeading[] = "Velomire Setup";
// The band above the panel's first row, where its heading stands.
constexpr int kHeadingBand = TwipsToPixels(360);
// A fixed single border with a control menu and a minimize button; no sizing, no maximize.
constexpr DWORD kWindowStyle =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;

struct ControlKind {
  int id;
  const char* window_class;
  const char* text;
  DWORD style;
  DWORD ex_style;
};

constexpr DWORD kLabelStyle = SS_RIGHT | SS_NOPREFIX;
constexpr DWORD kFieldStyle = WS_TABSTOP | ES_AUTOHSCROLL;
constexpr DWORD kBoxStyle = WS_TABSTOP | BS_AUTOCHECKBOX;
constexpr DWORD kButtonStyle = WS_TABSTOP | BS_PUSHBUTTON;

// Every control but the panel, in the order they are made, which gives the tab order of those
// that take the focus. The labels, fields and boxes are the panel's children; the buttons the
// window's.
constexpr ControlKind kControlKinds[] = {
    {kLabel2, "STATIC", "Path\\Filename to Tarquel.DAT:", kLabelStyle, 0},
    {kLabel1Row1, "STATIC", "Path\\Filename of HELLO screen:", kLabelStyle, 0},
    {kLabel1Row2, "STATIC", "Path\\Filename of Bulletin:", kLabelStyle, 0},
    {kTxtDatFile, "EDIT", "", kFieldStyle, WS_EX_CLIENTEDGE},
    {kTxtHelloScreen, "EDIT", "", kFieldStyle, WS_EX_CLIENTEDGE},
    {kTxtBltScreen, "EDIT", "", kFieldStyle, WS_EX_CLIENTEDGE},
    {kChkHello, "BUTTON", "", kBoxStyle, 0},
    {kChkBlt, "BUTTON", "", kBoxStyle, 0},
    {kOkButton, "BUTTON", "OK", kButtonStyle, 0},
    {kCancelButton, "BUTTON", "Cancel", kButtonStyle, 0},
    {kTestButton, "BUTTON", "Test", kButtonStyle, 0},
};

bool IsButton(int id) { return id >= kOkButton && id <= kTestButton; }

std::string_view NameOf(int id) {
  for (const NamedControl& control : kNamedControls) {
    if (control.id == id) return control.name;
  }
  return {};
}

HFONT MakeFont(std::string_view face, double points, bool bold, bool italic) {
  HDC screen = GetDC(nullptr);
  const int pixels_per_inch = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  LOGFONTA font{};
  font.lfHeight = -static_cast<LONG>(std::lround(points * pixels_per_inch / 72));
  font.lfWeight = bold ? FW_BOLD : FW_NORMAL;
  font.lfItalic = italic ? TRUE : FALSE;
  font.lfCharSet = DEFAULT_CHARSET;
  face.copy(font.lfFaceName, LF_FACESIZE - 1);
  return CreateFontIndirectA(&font);
}

// The Enter and Escape keys, which the dialog manager would turn into a press of a button.
bool IsEnterOrEscape(const MSG& message) {
  const bool key =
      message.message == WM_KEYDOWN || message.message == WM_KEYUP || message.message == WM_CHAR;
  return key && (message.wParam == VK_RETURN || message.wParam == VK_ESCAPE);
}

class Win32SetupWindow final : public SetupView, public WindowHost {
 public:
  explicit Win32SetupWindow(ProgramState& state);
  ~Win32SetupWindow() override;
  Win32SetupWindow(const Win32SetupWindow&) = delete;
  Win32SetupWindow& operator=(const Win32SetupWindow&) = delete;

  int Run();

  std::string FieldText(Field field) const override;
  void SetFieldText(Field field, const std::string& text) override;
  void EnableField(Field field, bool enabled) override;
  void SelectInField(Field field, int start, int length) override;
  bool BoxChecked(Box box) const override;
  void SetBoxChecked(Box box, bool checked) override;
  void SetCaption(const std::string& caption) override;

  void ShowMessage(const Message& message) override;
  void ShowAbout(const std::string& version) override;
  void EndProgram(int exit_code) override;

 private:
  static void RegisterClasses();
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  static LRESULT CALLBACK PanelProc(HWND panel, UINT message, WPARAM wparam, LPARAM lparam);

  void CreateWindowAndControls();
  void PlaceClientArea() const;
  LRESULT OnWindowMessage(UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT OnPanelMessage(HWND panel, UINT message, WPARAM wparam, LPARAM lparam);
  void OnCommand(int id, int code);
  void PaintPanel(HWND panel) const;

  // cppcheck takes the HWND of the array for an integer.
  // cppcheck-suppress CastIntegerToAddressAtReturn
  HWND Control(int id) const { return controls_[id - kPanel3D1]; }
  HWND FieldWindow(Field field) const;
  HWND BoxWindow(Box box) const { return Control(box == Box::kHello ? kChkHello : kChkBlt); }

  SetupWindowRules rules_;
  HWND window_ = nullptr;
  std::array<HWND, kTestButton - kPanel3D1 + 1> controls_{};
  HFONT control_font_ = MakeFont("MS Sans Serif", 8.25, false, false);
  HFONT heading_font_ = MakeFont("Times New Roman", 9.75, true, true);
  HBRUSH panel_grey_ = CreateSolidBrush(kPanelGrey);
  // The control that had the focus when the window was last deactivated.
  HWND focus_ = nullptr;
  int exit_code_ = 0;
};

Win32SetupWindow::Win32SetupWindow(ProgramState& state) : rules_(state, *this, *this) {
  RegisterClasses();
  CreateWindowAndControls();
}

Win32SetupWindow::~Win32SetupWindow() {
  if (IsWindow(window_)) DestroyWindow(window_);
  DeleteObject(control_font_);
  DeleteObject(heading_font_);
  DeleteObject(panel_grey_);
}

void Win32SetupWindow::RegisterClasses() {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  WNDCLASSEXA window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = WindowProc;
  window_class.hInstance = instance;
  window_class.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(VELOMIRE_ICON));
  window_class.hIconSm = static_cast<HICON>(LoadImageA(instance, MAKEINTRESOURCEA(VELOMIRE_ICON),
                                                       IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                                       GetSystemMetrics(SM_CYSMICON), 0));
  window_class.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
  // Lives as long as the process: the class is never unregistered.
  window_class.hbrBackground = CreateSolidBrush(kClientFill);
  window_class.lpszClassName = kSetupWindowClass;
  RegisterClassExA(&window_class);

  WNDCLASSEXA panel_class{};
  panel_class.cbSize = sizeof panel_class;
  panel_class.lpfnWndProc = PanelProc;
  panel_class.hInstance = instance;
  panel_class.hCursor = window_class.hCursor;
  panel_class.hbrBackground = nullptr;  // filled with the panel grey when painted
  panel_class.lpszClassName = kPanelClass;
  RegisterClassExA(&panel_class);
}

void Win32SetupWindow::CreateWindowAndControls() {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  HMENU menu_bar = CreateMenu();
  HMENU mnufile = CreatePopupMenu();
  AppendMenuA(mnufile, MF_STRING, kMnuExit, "E&xit");
  AppendMenuA(menu_bar, MF_POPUP, reinterpret_cast<UINT_PTR>(mnufile), "&File");
  HMENU mnuhelp = CreatePopupMenu();
  AppendMenuA(mnuhelp, MF_STRING, kMnuAbout, "&About");
  AppendMenuA(menu_bar, MF_POPUP, reinterpret_cast<UINT_PTR>(mnuhelp), "&Help");

  window_ = CreateWindowExA(0, kSetupWindowClass, kApplicationTitle, kWindowStyle, CW_USEDEFAULT,
                            CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, menu_bar,
                            instance, this);
  PlaceClientArea();

  const RECT panel_place = PixelRectOf("Panel3D1");
  // A control parent, so that Tab walks into the panel's fields and boxes.
  controls_[0] =
      CreateWindowExA(WS_EX_CONTROLPARENT, kPanelClass, kHeading,
                      WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, panel_place.left, panel_place.top,
                      panel_place.right - panel_place.left, panel_place.bottom - panel_place.top,
                      window_, reinterpret_cast<HMENU>(kPanel3D1), instance, this);

  for (const ControlKind& kind : kControlKinds) {
    const RECT place = PixelRectOf(NameOf(kind.id));
    HWND control = CreateWindowExA(kind.ex_style, kind.window_class, kind.text,
                                   WS_CHILD | WS_VISIBLE | kind.style, place.left, place.top,
                                   place.right - place.left, place.bottom - place.top,
                                   IsButton(kind.id) ? window_ : controls_[0],
                                   reinterpret_cast<HMENU>(kind.id), instance, nullptr);
    SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(control_font_), FALSE);
    controls_[kind.id - kPanel3D1] = control;
  }
  // The fields take any length of text.
  for (Field field : {Field::kDatFile, Field::kHelloScreen, Field::kBulletinScreen}) {
    SendMessageA(FieldWindow(field), EM_SETLIMITTEXT, 0, 0);
  }
  focus_ = Control(kTxtDatFile);
}

// Moves and sizes the window so that its client area is where the layout table puts it, whatever
// the frame and menu bar around it measure.
void Win32SetupWindow::PlaceClientArea() const {
  const RECT wanted = PixelRect(kClientArea);
  RECT frame = wanted;
  AdjustWindowRectEx(&frame, kWindowStyle, TRUE, 0);
  SetWindowPos(window_, nullptr, frame.left, frame.top, frame.right - frame.left,
               frame.bottom - frame.top, SWP_NOZORDER | SWP_NOACTIVATE);
  RECT client;
  GetClientRect(window_, &client);
  POINT origin{0, 0};
  ClientToScreen(window_, &origin);
  const int dx = wanted.left - origin.x;
  const int dy = wanted.top - origin.y;
  const int dw = (wanted.right - wanted.left) - client.right;
  const int dh = (wanted.bottom - wanted.top) - client.bottom;
  if (dx != 0 || dy != 0 || dw != 0 || dh != 0) {
    SetWindowPos(window_, nullptr, frame.left + dx, frame.top + dy, frame.right - frame.left + dw,
                 frame.bottom - frame.top + dh, SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

int Win32SetupWindow::Run() {
  rules_.Load();
  ShowWindow(window_, SW_SHOWDEFAULT);
  PlaceClientArea();
  UpdateWindow(window_);
  SetFocus(focus_);

  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    // The dialog manager gives Tab its order among the controls; Enter and Escape go to the
    // control itself, as the window has neither a default nor a cancel button.
    if (!IsEnterOrEscape(message) && IsDialogMessageA(window_, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return exit_code_;
}

LRESULT CALLBACK Win32SetupWindow::WindowProc(HWND window, UINT message, WPARAM wparam,
                                              LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* self =
        static_cast<Win32SetupWindow*>(reinterpret_cast<CREATESTRUCTA*>(lparam)->lpCreateParams);
    self->window_ = window;
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<Win32SetupWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (self == nullptr) return DefWindowProcA(window, message, wparam, lparam);
  return self->OnWindowMessage(message, wparam, lparam);
}

LRESULT CALLBACK Win32SetupWindow::PanelProc(HWND panel, UINT message, WPARAM wparam,
                                             LPARAM lparam) {
  if (message == WM_NCCREATE) {
    SetWindowLongPtrA(
        panel, GWLP_USERDATA,
        reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTA*>(lparam)->lpCreateParams));
  }
  auto* self = reinterpret_cast<Win32SetupWindow*>(GetWindowLongPtrA(panel, GWLP_USERDATA));
  if (self == nullptr) return DefWindowProcA(panel, message, wparam, lparam);
  return self->OnPanelMessage(panel, message, wparam, lparam);
}

LRESULT Win32SetupWindow::OnWindowMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_COMMAND:
      OnCommand(LOWORD(wparam), HIWORD(wparam));
      return 0;
    case WM_ACTIVATE:
      // The window is no dialog, so it keeps its own focus across a message box or the about box.
      if (LOWORD(wparam) == WA_INACTIVE) {
        if (HWND focus = GetFocus(); focus != nullptr && IsChild(window_, focus)) focus_ = focus;
      } else if (HIWORD(wparam) == 0) {
        SetFocus(focus_);
      }
      return 0;
    case WM_SETFOCUS:
      SetFocus(focus_);
      return 0;
    case WM_CLOSE:
      // Control-menu Close, Alt+F4, a WM_CLOSE from outside: the close is never refused.
      rules_.OnClose();
      DestroyWindow(window_);
      return 0;
    case WM_QUERYENDSESSION:
      return TRUE;
    case WM_ENDSESSION:
      // Windows is shutting down: the process ends without a WM_CLOSE.
      if (wparam != 0) rules_.OnClose();
      return 0;
    case WM_DESTROY:
      PostQuitMessage(exit_code_);
      return 0;
    default:
      return DefWindowProcA(window_, message, wparam, lparam);
  }
}

LRESULT Win32SetupWindow::OnPanelMessage(HWND panel, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_COMMAND:
      // The fields and boxes tell the panel; the window acts on them.
      return SendMessageA(window_, WM_COMMAND, wparam, lparam);
    case WM_CTLCOLORSTATIC: {
      // The labels and the boxes; a disabled field asks too, and keeps the system's grey.
      const int id = GetDlgCtrlID(reinterpret_cast<HWND>(lparam));
      if (id >= kTxtDatFile && id <= kTxtBltScreen) break;
      SetBkColor(reinterpret_cast<HDC>(wparam), kPanelGrey);
      return reinterpret_cast<LRESULT>(panel_grey_);
    }
    case WM_PAINT:
      PaintPanel(panel);
      return 0;
    default:
      break;
  }
  return DefWindowProcA(panel, message, wparam, lparam);
}

void Win32SetupWindow::PaintPanel(HWND panel) const {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(panel, &paint);
  RECT area;
  GetClientRect(panel, &area);
  FillRect(dc, &area, panel_grey_);
  DrawEdge(dc, &area, EDGE_RAISED, BF_RECT);
  RECT band{area.left, area.top, area.right, area.top + kHeadingBand};
  HGDIOBJ previous = SelectObject(dc, heading_font_);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  DrawTextA(dc, kHeading, -1, &band, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc, previous);
  EndPaint(panel, &paint);
}

void Win32SetupWindow::OnCommand(int id, int code) {
  switch (id) {
    case kMnuExit:
      rules_.OnFileExit();
      break;
    case kMnuAbout:
      rules_.OnAbout();
      break;
    case kOkButton:
    case kCancelButton:
    case kTestButton:
      if (code == BN_CLICKED) rules_.OnButton(static_cast<Button>(id - kOkButton));
      break;
    case kChkHello:
    case kChkBlt:
      if (code == BN_CLICKED) rules_.OnBoxClick(id == kChkHello ? Box::kHello : Box::kBulletin);
      break;
    case kTxtDatFile:
    case kTxtHelloScreen:
    case kTxtBltScreen:
      if (code == EN_SETFOCUS) {
        rules_.OnFieldFocus(static_cast<Field>(id - kTxtDatFile));
      }
      break;
    default:
      // Anything else, such as the IDOK an edit field sends on Enter, is no command of the window.
      break;
  }
}

HWND Win32SetupWindow::FieldWindow(Field field) const {
  switch (field) {
    case Field::kDatFile:
      return Control(kTxtDatFile);
    case Field::kHelloScreen:
      return Control(kTxtHelloScreen);
    case Field::kBulletinScreen:
      return Control(kTxtBltScreen);
  }
  return nullptr;
}

std::string Win32SetupWindow::FieldText(Field field) const {
  HWND control = FieldWindow(field);
  std::string text(static_cast<size_t>(GetWindowTextLengthA(control)) + 1, '\0');
  text.resize(
      static_cast<size_t>(GetWindowTextA(control, text.data(), static_cast<int>(text.size()))));
  return text;
}

void Win32SetupWindow::SetFieldText(Field field, const std::string& text) {
  SetWindowTextA(FieldWindow(field), text.c_str());
}

void Win32SetupWindow::EnableField(Field field, bool enabled) {
  EnableWindow(FieldWindow(field), enabled ? TRUE : FALSE);
}

void Win32SetupWindow::SelectInField(Field field, int start, int length) {
  SendMessageA(FieldWindow(field), EM_SETSEL, static_cast<WPARAM>(start),
               static_cast<LPARAM>(start) + length);
}

bool Win32SetupWindow::BoxChecked(Box box) const {
  return SendMessageA(BoxWindow(box), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void Win32SetupWindow::SetBoxChecked(Box box, bool checked) {
  SendMessageA(BoxWindow(box), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void Win32SetupWindow::SetCaption(const std::string& caption) {
  SetWindowTextA(window_, caption.c_str());
}

void Win32SetupWindow::ShowMessage(const Message& message) {
  // MessageBoxA breaks the line at a lone CR, as the report needs.
  const UINT icon = message.kind == MessageKind::kWarning ? MB_ICONWARNING : 0;
  MessageBoxA(window_, message.text.c_str(), message.title.c_str(), MB_OK | icon);
}

void Win32SetupWindow::ShowAbout(const std::string& version) { ShowAboutBox(window_, version); }

void Win32SetupWindow::EndProgram(int exit_code) {
  // The loop ends once the messages already queued are handled; the window is then destroyed
  // without a close step (the rules would answer a close after this with nothing anyway).
  exit_code_ = exit_code;
  PostQuitMessage(exit_code);
}

}  // namespace

int RunSetupWindow(ProgramState& state) {
  Win32SetupWindow stats(state);
  return stats.Run();
}

}  // namespace velomire
