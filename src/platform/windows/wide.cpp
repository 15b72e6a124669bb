#include "platform/windows/wide.h"

#include <windows.h>

#include <vector>

namespace kiv {

namespace {

bool StartsWith(std::wstring_view text, std::wstring_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool IsDriveLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

bool HasDrive(std::wstring_view path) { return path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == L':'; }

std::wstring CurrentDirectory() {
  std::wstring folder(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data());
    if (length == 0) return std::wstring();
    if (length < folder.size()) {
      folder.resize(length);
      return folder;
    }
    folder.assign(length, L'\0');
  }
}

// The current folder of drive `drive` ("X:" alone: no name of the caller's
// goes through the system's normalisation).
std::wstring DriveDirectory(wchar_t drive) {
  const wchar_t driveOnly[] = {drive, L':', L'\0'};
  std::wstring folder(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetFullPathNameW(driveOnly, static_cast<DWORD>(folder.size()), folder.data(), nullptr);
    if (length == 0) return std::wstring();
    if (length < folder.size()) {
      folder.resize(length);
      return folder;
    }
    folder.assign(length, L'\0');
  }
}

// `root` ("\\?\X:" or "\\?\UNC\server\share") followed by the components of
// `rest`: empty ones and "." dropped, ".." taking away the one before (never
// the root), every other one kept exactly, trailing dots and blanks included.
std::wstring Joined(std::wstring root, std::wstring_view rest) {
  std::vector<std::wstring_view> parts;
  std::size_t start = 0;
  while (start <= rest.size()) {
    const std::size_t end = std::min(rest.find(L'\\', start), rest.size());
    const std::wstring_view part = rest.substr(start, end - start);
    if (part == L"..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != L".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  if (parts.empty()) return root + L'\\';
  for (const std::wstring_view part : parts) (root += L'\\') += part;
  return root;
}

// `path` with "\" delimiters, made absolute; "" when it cannot be.
std::wstring Verbatim(std::wstring path, int depth) {
  if (depth > 2) return std::wstring();
  // A composed path may start from a current folder that is already verbatim.
  if (StartsWith(path, L"\\\\?\\UNC\\")) path.erase(2, 6);
  else if (StartsWith(path, L"\\\\?\\") && HasDrive(std::wstring_view(path).substr(4))) path.erase(0, 4);
  if (StartsWith(path, L"\\\\")) {
    // \\server\share\...: the share is the root, never left by "..".
    const std::size_t server = path.find(L'\\', 2);
    if (server == std::wstring::npos || server == 2) return std::wstring();
    const std::size_t share = std::min(path.find(L'\\', server + 1), path.size());
    if (share == server + 1) return std::wstring();
    return Joined(L"\\\\?\\UNC\\" + path.substr(2, share - 2), std::wstring_view(path).substr(share));
  }
  if (HasDrive(path)) {
    if (path.size() > 2 && path[2] == L'\\') return Joined(L"\\\\?\\" + path.substr(0, 2), std::wstring_view(path).substr(2));
    // "X:name": relative to the current folder of that drive.
    const std::wstring base = DriveDirectory(path[0]);
    return base.empty() ? base : Verbatim(base + L'\\' + path.substr(2), depth + 1);
  }
  const std::wstring current = CurrentDirectory();
  if (current.empty()) return current;
  if (StartsWith(path, L"\\")) {
    // Rooted without a drive: on the current folder's drive or share.
    std::wstring absolute = Verbatim(current, depth + 1);
    if (StartsWith(absolute, L"\\\\?\\UNC\\")) {
      const std::size_t server = absolute.find(L'\\', 8);
      const std::size_t share = server == std::wstring::npos ? absolute.size() : std::min(absolute.find(L'\\', server + 1), absolute.size());
      absolute.resize(share);
    } else {
      absolute.resize(std::min<std::size_t>(absolute.size(), 6));  // "\\?\X:"
    }
    return absolute.empty() ? absolute : Verbatim(absolute + path, depth + 1);
  }
  return Verbatim(current + L'\\' + path, depth + 1);
}

}  // namespace

std::wstring Widen(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring result(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), result.data(), size);
  return result;
}

std::string Narrow(std::wstring_view utf16) {
  if (utf16.empty()) return {};
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), nullptr, 0, nullptr, nullptr);
  std::string result(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), result.data(), size, nullptr, nullptr);
  return result;
}

std::wstring WidePath(std::string_view utf8) {
  std::wstring wide = Widen(utf8);
  if (wide.empty() || StartsWith(wide, L"\\\\?\\") || StartsWith(wide, L"\\\\.\\") || StartsWith(wide, L"\\??\\"))
    return wide;
  // A path of one leading "/" names a host file under Wine (tests hand such
  // paths over); Windows itself never gives the launcher one.
  if (wide.size() > 1 && wide[0] == L'/' && wide[1] != L'/') return wide;
  for (wchar_t& c : wide)
    if (c == L'/') c = L'\\';
  if (StartsWith(wide, L"\\\\?\\") || StartsWith(wide, L"\\\\.\\")) return wide;  // written with "/"
  std::wstring verbatim = Verbatim(wide, 0);
  return verbatim.empty() ? wide : verbatim;
}

}  // namespace kiv
