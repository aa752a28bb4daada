#include "views/win32/about_box.h"

#include "views/win32/resource.h"

namespace velomire {
namespace {

// The title line in a bold font half as large again as the dialog's own; the box keeps it as a
// window property until it is destroyed.
constexpr char kTitleFontProperty[] = "VelomireTitleFont";

HFONT TitleFont(HWND box) {
  LOGFONTA face{};
  const auto dialog_font = reinterpret_cast<HFONT>(SendMessageA(box, WM_GETFONT, 0, 0));
  GetObjectA(dialog_font != nullptr ? dialog_font : GetStockObject(DEFAULT_GUI_FONT), sizeof face,
             &face);
  face.lfHeight = face.lfHeight * 3 / 2;
  face.lfWeight = FW_BOLD;
  return CreateFontIndirectA(&face);
}

INT_PTR CALLBACK AboutProc(HWND box, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: {
      const auto& version = *reinterpret_cast<const std::string*>(lparam);
      const std::string title_line = "Velomire v" + version;
      SetDlgItemTextA(box, VELOMIRE_ABOUT_TITLE_LINE, title_line.c_str());
      HFONT font = TitleFont(box);
      SetPropA(box, kTitleFontProperty, font);
      SendDlgItemMessageA(box, VELOMIRE_ABOUT_TITLE_LINE, WM_SETFONT,
                          reinterpret_cast<WPARAM>(font), FALSE);
      return TRUE;
    }
    case WM_COMMAND:
      // "Okay!" (IDOK), Escape and the close box (IDCANCEL) all close it.
      if (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL) EndDialog(box, LOWORD(wparam));
      return TRUE;
    case WM_DESTROY:
      DeleteObject(RemovePropA(box, kTitleFontProperty));
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

void ShowAboutBox(HWND owner, const std::string& version) {
  DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(VELOMIRE_ABOUT_BOX), owner, AboutProc,
                  reinterpret_cast<LPARAM>(&version));
}

}  // namespace velomire
