#include "platform/passwordprompt.h"

#include <windows.h>

#include <iostream>

#include "platform/windows/wide.h"

namespace kiv {

std::optional<std::string> ReadPasswordFromConsole(const std::string& prompt) {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  if (input == INVALID_HANDLE_VALUE || !GetConsoleMode(input, &mode)) return std::nullopt;
  // A console that keeps echoing would show the password: it is not read there.
  if (!SetConsoleMode(input, mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT))) return std::nullopt;
  std::cerr << prompt << std::flush;
  std::wstring line;
  wchar_t buffer[256];
  DWORD read = 0;
  while (ReadConsoleW(input, buffer, 256, &read, nullptr) && read > 0) {
    line.append(buffer, read);
    if (line.find(L'\n') != std::wstring::npos) break;
  }
  SetConsoleMode(input, mode);  // if the echo stays off, nothing better can be done than carry on
  std::cerr << "\n";
  const std::wstring::size_type end = line.find_first_of(L"\r\n");
  if (end != std::wstring::npos) line.resize(end);
  std::string text = Narrow(line);
  SecureZeroMemory(line.data(), line.size() * sizeof(wchar_t));
  SecureZeroMemory(buffer, sizeof buffer);
  return text;
}

}  // namespace kiv
