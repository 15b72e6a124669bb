/*
 * Converts between UTF-8 and UTF-16 at the Win32 boundary, compares window captions without their
 * access-key markers, escapes text for one-line listings, and writes to standard output or error.
 * Out and Err share WriteTo, which chooses console or byte output by the kind of handle.
 */
#include "text.h"

#include <windows.h>

namespace kiv::e2e {

std::wstring Widen(const std::string& text) {
  if (text.empty()) return {};
  // Works in two passes: the first call returns the needed length, and the second fills a string
  // of exactly that size. Because the length is passed explicitly, no terminator is converted. The
  // empty check avoids a zero-length call, which the API treats as failure.
  int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

std::string Narrow(const std::wstring& text) {
  if (text.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

// A single & is dropped and a doubled one is kept once. Example: in "A&&&B" the pair gives "&",
// the lone & before B is dropped, and the result is "A&B".
std::wstring StripAccelerator(const std::wstring& caption) {
  std::wstring out;
  for (size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == L'&') {
      if (i + 1 < caption.size() && caption[i + 1] == L'&') {
        out += L'&';
        ++i;
      }
      continue;
    }
    out += caption[i];
  }
  return out;
}

bool SameCaption(const std::wstring& a, const std::wstring& b) { return StripAccelerator(a) == StripAccelerator(b); }

std::string Escape(const std::wstring& text) {
  std::wstring out;
  for (wchar_t c : text) {
    switch (c) {
      case L'\\':
        out += L"\\\\";
        break;
      case L'\t':
        out += L"\\t";
        break;
      case L'\r':
        out += L"\\r";
        break;
      case L'\n':
        out += L"\\n";
        break;
      default:
        out += c;
    }
  }
  return Narrow(out);
}

namespace {

void WriteTo(DWORD which, const std::string& text) {
  HANDLE h = GetStdHandle(which);
  if (h == nullptr || h == INVALID_HANDLE_VALUE || text.empty()) return;
  DWORD mode = 0;
  // GetConsoleMode succeeds only for a console handle.
  if (GetConsoleMode(h, &mode)) {
    // A real console wants UTF-16; a pipe or file gets the UTF-8 bytes as they are.
    std::wstring wide = Widen(text);
    DWORD written = 0;
    WriteConsoleW(h, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    return;
  }
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    DWORD written = 0;
    // WriteFile may write less than asked to a pipe, so the loop resumes where it stopped. A
    // failed or zero-byte write ends it, and the rest is not written.
    if (!WriteFile(h, p, static_cast<DWORD>(left), &written, nullptr) || written == 0) return;
    p += written;
    left -= written;
  }
}

}  // namespace

void Out(const std::string& text) { WriteTo(STD_OUTPUT_HANDLE, text); }
void Err(const std::string& text) { WriteTo(STD_ERROR_HANDLE, text); }

}  // namespace kiv::e2e
