#include "views/win32/setup_window.h"

#include <windows.h>

#include <array>
#include <string>
#include <string_view>

#include "app/setup_layout.h"
#include "app/setup_rules.h"
#include "platform/code_page.h"
#include "views/win32/about_box.h"
#include "views/win32/controls.h"
#include "views/win32/display_scale.h"
#include "views/win32/resource.h"

namespace velomire {
namespace {

using namespace win32;

constexpr COLORREF ColourRef(const Colour& colour) {
  return RGB(colour.red, colour.green, colour.blue);
}

constexpr COLORREF kPanelGrey = ColourRef(kButtonFace);
// A fixed single border with a control menu and a minimize button; no sizing, no maximize.
constexpr DWORD kWindowStyle =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;

struct ControlClass {
  const wchar_t* window_class;
  DWORD style;
  DWORD ex_style;
};

ControlClass ClassOf(ControlKind kind) {
  switch (kind) {
    case ControlKind::kLabel:
      return {L"STATIC", SS_RIGHT | SS_NOPREFIX, 0};
    case ControlKind::kField:
      return {L"EDIT", WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE};
    case ControlKind::kBox:
      return {L"BUTTON", WS_TABSTOP | BS_AUTOCHECKBOX, 0};
    case ControlKind::kButton:
    case ControlKind::kPanel:
      break;
  }
  return {L"BUTTON", WS_TABSTOP | BS_PUSHBUTTON, 0};
}

// The program's ANSI texts, and the design's, as the wide functions take them.
std::wstring Wide(std::string_view text) { return WideFromCodePage(CP_ACP, text); }

HFONT MakeFont(const FontDesign& design, int dpi) {
  LOGFONTW font{};
  font.lfHeight = -PointsToPixels(design.points, dpi);
  font.lfWeight = design.bold ? FW_BOLD : FW_NORMAL;
  font.lfItalic = design.italic ? TRUE : FALSE;
  font.lfCharSet = DEFAULT_CHARSET;
  Wide(design.face).copy(font.lfFaceName, LF_FACESIZE - 1);
  return CreateFontIndirectW(&font);
}

// The Enter and Escape keys, which the dialog manager would turn into a press of a button.
bool IsEnterOrEscape(const MSG& message) {
  const bool key =
      message.message == WM_KEYDOWN || message.message == WM_KEYUP || message.message == WM_CHAR;
  return key && (message.wParam == VK_RETURN || message.wParam == VK_ESCAPE);
}

// The buttons and boxes keep the window procedure of their class here.
constexpr wchar_t kClassProcProperty[] = L"VelomireClassProc";

// What the check boxes and buttons do beyond their class. A box that has no caption would show
// no focus cue: it draws the classic dotted rectangle around itself while it has the focus. A
// button keeps its plain look when the dialog manager would give the focused one the look of a
// default button, which none of them is.
LRESULT CALLBACK ControlProc(HWND control, UINT message, WPARAM wparam, LPARAM lparam) {
  const auto class_proc = reinterpret_cast<WNDPROC>(GetPropW(control, kClassProcProperty));
  const bool box = (GetWindowLongW(control, GWL_STYLE) & BS_TYPEMASK) == BS_AUTOCHECKBOX;
  switch (message) {
    case BM_SETSTYLE:
      if (!box) wparam &= ~static_cast<WPARAM>(BS_DEFPUSHBUTTON);
      break;
    case WM_PAINT:
      if (box) {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(control, &paint);
        CallWindowProcW(class_proc, control, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc),
                        PRF_CLIENT);
        if (GetFocus() == control) {
          RECT area;
          GetClientRect(control, &area);
          DrawFocusRect(dc, &area);
        }
        EndPaint(control, &paint);
        return 0;
      }
      break;
    case WM_NCDESTROY:
      RemovePropW(control, kClassProcProperty);
      break;
    default:
      break;
  }
  const LRESULT result = CallWindowProcW(class_proc, control, message, wparam, lparam);
  // The class paints the box's state and focus itself, outside WM_PAINT: paint it whole again.
  if (box && (message == WM_SETFOCUS || message == WM_KILLFOCUS || message == BM_SETCHECK ||
              message == BM_SETSTATE || message == WM_UPDATEUISTATE)) {
    InvalidateRect(control, nullptr, FALSE);
  }
  return result;
}

void TakeOver(HWND control) {
  SetPropW(control, kClassProcProperty,
           reinterpret_cast<HANDLE>(GetWindowLongPtrW(control, GWLP_WNDPROC)));
  SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ControlProc));
}

class Win32SetupWindow final : public SetupView, public WindowHost {
 public:
  explicit Win32SetupWindow(ProgramState& state);
  ~Win32SetupWindow() override;
  Win32SetupWindow(const Win32SetupWindow&) = delete;
  Win32SetupWindow& operator=(const Win32SetupWindow&) = delete;

  int Run();

  std::string FieldText(Field field) const override;
  bool FieldTextIsWhole(Field field) const override;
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
  void ScaleTo(int dpi);
  void PlaceWindow(POINT client_origin) const;
  LRESULT OnWindowMessage(UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT OnPanelMessage(HWND panel, UINT message, WPARAM wparam, LPARAM lparam);
  void OnCommand(int id, int code);
  void PaintPanel(HWND panel) const;

  // cppcheck takes the HWND of the array for an integer.
  // cppcheck-suppress CastIntegerToAddressAtReturn
  HWND Control(int id) const { return controls_[id - kPanel3D1]; }
  HWND FieldWindow(Field field) const { return Control(kTxtDatFile + static_cast<int>(field)); }
  HWND BoxWindow(Box box) const { return Control(kChkHello + static_cast<int>(box)); }
  std::wstring WideFieldText(Field field) const;

  SetupWindowRules rules_;
  HWND window_ = nullptr;
  std::array<HWND, std::size(kControls)> controls_{};
  // The display's pixels to the inch, and the fonts made for it.
  int dpi_ = kDefaultDpi;
  HFONT control_font_ = nullptr;
  HFONT heading_font_ = nullptr;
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
  HINSTANCE instance = GetModuleHandleW(nullptr);
  const std::wstring window_class_name = Wide(kSetupWindowClass);
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = WindowProc;
  window_class.hInstance = instance;
  window_class.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(VELOMIRE_ICON));
  window_class.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(VELOMIRE_ICON),
                                                       IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                                       GetSystemMetrics(SM_CYSMICON), 0));
  window_class.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  // Lives as long as the process: the class is never unregistered.
  window_class.hbrBackground = CreateSolidBrush(ColourRef(kClientFill));
  window_class.lpszClassName = window_class_name.c_str();
  RegisterClassExW(&window_class);

  const std::wstring panel_class_name = Wide(kPanelClass);
  WNDCLASSEXW panel_class{};
  panel_class.cbSize = sizeof panel_class;
  panel_class.lpfnWndProc = PanelProc;
  panel_class.hInstance = instance;
  panel_class.hCursor = window_class.hCursor;
  panel_class.hbrBackground = nullptr;  // filled with the panel grey when painted
  panel_class.lpszClassName = panel_class_name.c_str();
  RegisterClassExW(&panel_class);
}

void Win32SetupWindow::CreateWindowAndControls() {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  HMENU menu_bar = CreateMenu();
  HMENU mnufile = CreatePopupMenu();
  AppendMenuW(mnufile, MF_STRING, kMnuExit, Wide(kExitItem.text).c_str());
  AppendMenuW(menu_bar, MF_POPUP, reinterpret_cast<UINT_PTR>(mnufile),
              Wide(kFileMenu.text).c_str());
  HMENU mnuhelp = CreatePopupMenu();
  AppendMenuW(mnuhelp, MF_STRING, kMnuAbout, Wide(kAboutItem.text).c_str());
  AppendMenuW(menu_bar, MF_POPUP, reinterpret_cast<UINT_PTR>(mnuhelp),
              Wide(kHelpMenu.text).c_str());

  window_ = CreateWindowExW(0, Wide(kSetupWindowClass).c_str(), Wide(kApplicationTitle).c_str(),
                            kWindowStyle, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                            CW_USEDEFAULT, nullptr, menu_bar, instance, this);

  // Made at no size: ScaleTo places them. The panel is a control parent, so that Tab walks into
  // its fields and boxes; the buttons are the window's, the rest the panel's.
  const ControlDesign& panel = kControls[0];
  controls_[0] =
      CreateWindowExW(WS_EX_CONTROLPARENT, Wide(kPanelClass).c_str(), Wide(panel.text).c_str(),
                      WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 0, 0, window_,
                      reinterpret_cast<HMENU>(kPanel3D1), instance, this);
  for (const ControlDesign& design : kControls) {
    if (design.kind == ControlKind::kPanel) continue;
    const ControlClass kind = ClassOf(design.kind);
    const int id = IdOf(design);
    HWND control =
        CreateWindowExW(kind.ex_style, kind.window_class, Wide(design.text).c_str(),
                        WS_CHILD | WS_VISIBLE | kind.style, 0, 0, 0, 0,
                        design.kind == ControlKind::kButton ? window_ : controls_[0],
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
    if (design.kind == ControlKind::kBox || design.kind == ControlKind::kButton) {
      TakeOver(control);
    }
    // The fields take any length of text.
    if (design.kind == ControlKind::kField) SendMessageW(control, EM_SETLIMITTEXT, 0, 0);
    controls_[id - kPanel3D1] = control;
  }
  ScaleTo(WindowDpi(window_));
  PlaceWindow(POINT{TwipsToPixels(kClientArea.left, dpi_), TwipsToPixels(kClientArea.top, dpi_)});
  focus_ = Control(kTxtDatFile);
}

// The fonts and every control for a display of `dpi` pixels to the inch.
void Win32SetupWindow::ScaleTo(int dpi) {
  dpi_ = dpi;
  DeleteObject(control_font_);
  DeleteObject(heading_font_);
  control_font_ = MakeFont(kControlFont, dpi);
  heading_font_ = MakeFont(kHeadingFont, dpi);
  for (const ControlDesign& design : kControls) {
    const int id = IdOf(design);
    const RECT place = PixelRectOf(id, dpi);
    HWND control = Control(id);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(control_font_), FALSE);
    SetWindowPos(control, nullptr, place.left, place.top, place.right - place.left,
                 place.bottom - place.top, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  InvalidateRect(window_, nullptr, TRUE);
}

// Moves and sizes the window so that its client area starts at `client_origin` on the screen
// with the size of the layout table, whatever the frame and menu bar around it measure.
void Win32SetupWindow::PlaceWindow(POINT client_origin) const {
  const RECT wanted{client_origin.x, client_origin.y,
                    client_origin.x + TwipsToPixels(kClientArea.width, dpi_),
                    client_origin.y + TwipsToPixels(kClientArea.height, dpi_)};
  RECT frame = wanted;
  AdjustFrameForDpi(frame, kWindowStyle, dpi_);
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
  PlaceWindow(POINT{TwipsToPixels(kClientArea.left, dpi_), TwipsToPixels(kClientArea.top, dpi_)});
  UpdateWindow(window_);
  SetFocus(focus_);

  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    // The dialog manager gives Tab its order among the controls; Enter and Escape go to the
    // control itself, as the window has neither a default nor a cancel button.
    if (!IsEnterOrEscape(message) && IsDialogMessageW(window_, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return exit_code_;
}

LRESULT CALLBACK Win32SetupWindow::WindowProc(HWND window, UINT message, WPARAM wparam,
                                              LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* self =
        static_cast<Win32SetupWindow*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    self->window_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<Win32SetupWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self == nullptr) return DefWindowProcW(window, message, wparam, lparam);
  return self->OnWindowMessage(message, wparam, lparam);
}

LRESULT CALLBACK Win32SetupWindow::PanelProc(HWND panel, UINT message, WPARAM wparam,
                                             LPARAM lparam) {
  if (message == WM_NCCREATE) {
    SetWindowLongPtrW(
        panel, GWLP_USERDATA,
        reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams));
  }
  auto* self = reinterpret_cast<Win32SetupWindow*>(GetWindowLongPtrW(panel, GWLP_USERDATA));
  if (self == nullptr) return DefWindowProcW(panel, message, wparam, lparam);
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
    case WM_DPICHANGED: {
      // Moved to a display of another scale: the system suggests where the frame goes, and has
      // scaled the frame itself already.
      ScaleTo(HIWORD(wparam));
      const auto& suggested = *reinterpret_cast<const RECT*>(lparam);
      RECT frame;
      GetWindowRect(window_, &frame);
      POINT client_origin{0, 0};
      ClientToScreen(window_, &client_origin);
      PlaceWindow(POINT{suggested.left + client_origin.x - frame.left,
                        suggested.top + client_origin.y - frame.top});
      return 0;
    }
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
      return DefWindowProcW(window_, message, wparam, lparam);
  }
}

LRESULT Win32SetupWindow::OnPanelMessage(HWND panel, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_COMMAND:
      // The fields and boxes tell the panel; the window acts on them.
      return SendMessageW(window_, WM_COMMAND, wparam, lparam);
    case WM_CTLCOLORSTATIC: {
      // The labels and the boxes; a disabled field asks too, and keeps the system's grey.
      const int id = GetDlgCtrlID(reinterpret_cast<HWND>(lparam));
      if (DesignOf(id).kind == ControlKind::kField) break;
      SetBkColor(reinterpret_cast<HDC>(wparam), kPanelGrey);
      return reinterpret_cast<LRESULT>(panel_grey_);
    }
    case WM_PAINT:
      PaintPanel(panel);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(panel, message, wparam, lparam);
}

void Win32SetupWindow::PaintPanel(HWND panel) const {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(panel, &paint);
  RECT area;
  GetClientRect(panel, &area);
  FillRect(dc, &area, panel_grey_);
  DrawEdge(dc, &area, EDGE_RAISED, BF_RECT);
  RECT band{area.left, area.top, area.right, area.top + TwipsToPixels(kHeadingBandTwips, dpi_)};
  HGDIOBJ previous = SelectObject(dc, heading_font_);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  const std::wstring heading = Wide(kControls[0].text);
  DrawTextW(dc, heading.c_str(), static_cast<int>(heading.size()), &band,
            DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc, previous);
  EndPaint(panel, &paint);
}

void Win32SetupWindow::OnCommand(int id, int code) {
  if (id == kMnuExit) {
    rules_.OnFileExit();
  } else if (id == kMnuAbout) {
    rules_.OnAbout();
  } else if (id >= kOkButton && id <= kTestButton) {
    if (code == BN_CLICKED) rules_.OnButton(static_cast<Button>(id - kOkButton));
  } else if (id >= kChkHello && id <= kChkBlt) {
    if (code == BN_CLICKED) rules_.OnBoxClick(static_cast<Box>(id - kChkHello));
  } else if (id >= kTxtDatFile && id <= kTxtBltScreen) {
    if (code == EN_SETFOCUS) rules_.OnFieldFocus(static_cast<Field>(id - kTxtDatFile));
  }
  // Anything else, such as the IDOK an edit field sends on Enter, is no command of the window.
}

std::wstring Win32SetupWindow::WideFieldText(Field field) const {
  HWND control = FieldWindow(field);
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
  text.resize(
      static_cast<size_t>(GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
  return text;
}

std::string Win32SetupWindow::FieldText(Field field) const {
  bool lossy = false;
  return CodePageFromWide(CP_ACP, WideFieldText(field), lossy);
}

bool Win32SetupWindow::FieldTextIsWhole(Field field) const {
  bool lossy = false;
  static_cast<void>(CodePageFromWide(CP_ACP, WideFieldText(field), lossy));
  return !lossy;
}

void Win32SetupWindow::SetFieldText(Field field, const std::string& text) {
  SetWindowTextW(FieldWindow(field), Wide(text).c_str());
}

void Win32SetupWindow::EnableField(Field field, bool enabled) {
  EnableWindow(FieldWindow(field), enabled ? TRUE : FALSE);
}

void Win32SetupWindow::SelectInField(Field field, int start, int length) {
  SendMessageW(FieldWindow(field), EM_SETSEL, static_cast<WPARAM>(start),
               static_cast<LPARAM>(start) + length);
}

bool Win32SetupWindow::BoxChecked(Box box) const {
  return SendMessageW(BoxWindow(box), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void Win32SetupWindow::SetBoxChecked(Box box, bool checked) {
  SendMessageW(BoxWindow(box), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void Win32SetupWindow::SetCaption(const std::string& caption) {
  SetWindowTextW(window_, Wide(caption).c_str());
}

void Win32SetupWindow::ShowMessage(const Message& message) {
  // A message box breaks the line at a lone CR, as the report needs.
  const UINT icon = message.kind == MessageKind::kWarning ? MB_ICONWARNING : 0;
  MessageBoxW(window_, Wide(message.text).c_str(), Wide(message.title).c_str(), MB_OK | icon);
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
