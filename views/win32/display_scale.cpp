#include "views/win32/display_scale.h"

namespace velomire::win32 {
namespace {

// A function of user32 that older systems lack, or nullptr there.
template <typename Function>
Function User32Function(const char* name) {
  // Through a function type without parameters, which the compiler lets any function cast to.
  return reinterpret_cast<Function>(
      reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"user32.dll"), name)));
}

using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
using AdjustWindowRectExForDpiFunction = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);

}  // namespace

int WindowDpi(HWND window) {
  static const auto get_dpi = User32Function<GetDpiForWindowFunction>("GetDpiForWindow");
  if (get_dpi != nullptr) {
    if (const UINT dpi = get_dpi(window); dpi != 0) return static_cast<int>(dpi);
  }
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi;
}

void AdjustFrameForDpi(RECT& frame, DWORD style, int dpi) {
  static const auto adjust =
      User32Function<AdjustWindowRectExForDpiFunction>("AdjustWindowRectExForDpi");
  if (adjust != nullptr) {
    adjust(&frame, style, TRUE, 0, static_cast<UINT>(dpi));
  } else {
    AdjustWindowRectEx(&frame, style, TRUE, 0);
  }
}

}  // namespace velomire::win32
