/*
 * Turns a Windows error code into UTF-8 message text, and reads the calling thread's last error
 * code.
 */
#include "platform/oserror.h"

#include <windows.h>

#include "platform/windows/wide.h"

namespace kiv {

std::string SystemErrorMessage(unsigned long code) {
  wchar_t* buffer = nullptr;
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  // A code the system has no text for still gets a message: code 5 without text becomes "System
  // error 5".
  std::wstring text = length ? std::wstring(buffer, length) : L"System error " + std::to_wstring(code);
  if (buffer) LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) text.pop_back();
  return Narrow(text);
}

unsigned long LastOSErrorCode() { return GetLastError(); }

}  // namespace kiv
