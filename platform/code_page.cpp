#include "platform/code_page.h"

#ifdef _WIN32
#include <windows.h>

namespace velomire {

std::wstring WideFromCodePage(unsigned code_page, std::string_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  std::wstring wide(MultiByteToWideChar(code_page, 0, text.data(), size, nullptr, 0), L'\0');
  MultiByteToWideChar(code_page, 0, text.data(), size, wide.data(), static_cast<int>(wide.size()));
  return wide;
}

std::string CodePageFromWide(unsigned code_page, std::wstring_view wide, bool& lossy) {
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  // UTF-8, also as the ANSI code page of a system set to it, takes neither the flags nor the
  // question of a default character.
  const bool utf8 = code_page == CP_UTF8 || (code_page == CP_ACP && GetACP() == CP_UTF8);
  const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
  BOOL used_default = FALSE;
  BOOL* used = utf8 ? nullptr : &used_default;
  std::string narrow(
      WideCharToMultiByte(code_page, flags, wide.data(), size, nullptr, 0, nullptr, used), '\0');
  WideCharToMultiByte(code_page, flags, wide.data(), size, narrow.data(),
                      static_cast<int>(narrow.size()), nullptr, used);
  lossy = lossy || used_default != FALSE;
  return narrow;
}

}  // namespace velomire
#endif  // _WIN32
