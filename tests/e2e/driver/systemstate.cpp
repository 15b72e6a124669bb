/*
 * Reads and writes the Windows state an installation leaves behind: shortcut files through the
 * shell link COM object, special folder paths, string values in the 32- or 64-bit registry view,
 * and the running process list. Each function that can fail returns false and puts a readable
 * message in error, built with Narrow and Hex. Registry paths pass through SplitKey and ViewFlag
 * before any key is opened. ComPtr and Key close their handles on every return path.
 * CoCreateInstance needs COM initialised on the calling thread, and nothing here does that.
 */
#include "systemstate.h"

// systemstate.h brings <windows.h> first; the headers below rely on its macros.
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <tlhelp32.h>

#include "text.h"

namespace kiv::e2e {

namespace {

// Formats an HRESULT as 0x plus eight upper-case hex digits. The cast to unsigned prints failure
// codes as their bit pattern rather than as a negative number.
std::string Hex(HRESULT hr) {
  char buf[16];
  wsprintfA(buf, "0x%08lX", static_cast<unsigned long>(hr));
  return buf;
}

// Owns one COM interface pointer and releases it when the scope ends, so every early return in the
// shortcut functions drops its references. Copying is deleted so no pointer is released twice.
template <class T>
struct ComPtr {
  T* p = nullptr;
  ComPtr() = default;
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  ~ComPtr() {
    if (p) p->Release();
  }
};

// Closes the registry handle when the scope ends; it can't be copied, for the same reason as
// ComPtr.
struct Key {
  HKEY h = nullptr;
  Key() = default;
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  ~Key() {
    if (h) RegCloseKey(h);
  }
};

// "HKLM\Software\X" -> root HKEY_LOCAL_MACHINE and "Software\X".
bool SplitKey(const std::wstring& key, HKEY& root, std::wstring& sub, std::string& error) {
  // Splits at the first backslash; a key without one yields an empty sub, which names the root
  // itself. The root part is compared after upper-casing, so "hkcu\X" works. Only the local
  // machine and current user roots are accepted.
  size_t slash = key.find(L'\\');
  std::wstring head = key.substr(0, slash);
  for (auto& c : head) c = static_cast<wchar_t>(towupper(c));
  sub = slash == std::wstring::npos ? L"" : key.substr(slash + 1);
  if (head == L"HKLM" || head == L"HKEY_LOCAL_MACHINE") {
    root = HKEY_LOCAL_MACHINE;
  } else if (head == L"HKCU" || head == L"HKEY_CURRENT_USER") {
    root = HKEY_CURRENT_USER;
  } else {
    error = "unknown registry root in " + Narrow(key);
    return false;
  }
  return true;
}

// Any view other than 32 selects the 64-bit view.
REGSAM ViewFlag(int view) { return view == 32 ? KEY_WOW64_32KEY : KEY_WOW64_64KEY; }

}  // namespace

bool ReadShortcut(const std::wstring& path, ShortcutInfo& out, std::string& error) {
  ComPtr<IShellLinkW> link;
  HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&link.p));
  if (FAILED(hr)) {
    error = "CoCreateInstance(ShellLink) failed " + Hex(hr);
    return false;
  }
  ComPtr<IPersistFile> file;
  hr = link.p->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file.p));
  if (FAILED(hr)) {
    error = "no IPersistFile " + Hex(hr);
    return false;
  }
  hr = file.p->Load(path.c_str(), STGM_READ);
  if (FAILED(hr)) {
    error = "cannot load " + Narrow(path) + " " + Hex(hr);
    return false;
  }
  wchar_t buf[MAX_PATH * 4] = {};
  // SLGP_RAWPATH: the path as stored, without resolving it against the file system.
  if (SUCCEEDED(link.p->GetPath(buf, MAX_PATH * 4, nullptr, SLGP_RAWPATH))) out.target = buf;
  // One buffer serves every getter and is cleared before each call, so each field starts from an
  // empty buffer instead of the previous field's text. A field whose getter fails keeps whatever
  // value out already had.
  buf[0] = 0;
  if (SUCCEEDED(link.p->GetArguments(buf, MAX_PATH * 4))) out.arguments = buf;
  buf[0] = 0;
  if (SUCCEEDED(link.p->GetWorkingDirectory(buf, MAX_PATH * 4))) out.workingDir = buf;
  buf[0] = 0;
  int index = 0;
  if (SUCCEEDED(link.p->GetIconLocation(buf, MAX_PATH * 4, &index))) {
    out.iconPath = buf;
    out.iconIndex = index;
  }
  return true;
}

// Success rests on creating the object, getting IPersistFile, and Save. Save with FALSE writes the
// link to path without making that file the object's current file.
bool WriteShortcut(const std::wstring& path, const ShortcutInfo& info, std::string& error) {
  ComPtr<IShellLinkW> link;
  HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&link.p));
  if (FAILED(hr)) {
    error = "CoCreateInstance(ShellLink) failed " + Hex(hr);
    return false;
  }
  link.p->SetPath(info.target.c_str());
  link.p->SetArguments(info.arguments.c_str());
  link.p->SetWorkingDirectory(info.workingDir.c_str());
  link.p->SetIconLocation(info.iconPath.c_str(), info.iconIndex);
  ComPtr<IPersistFile> file;
  hr = link.p->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file.p));
  if (SUCCEEDED(hr)) hr = file.p->Save(path.c_str(), FALSE);
  if (FAILED(hr)) {
    error = "cannot save " + Narrow(path) + " " + Hex(hr);
    return false;
  }
  return true;
}

std::wstring SpecialFolder(int csidl) {
  wchar_t buf[MAX_PATH] = {};
  // FALSE asks the call not to create a missing folder; any failure gives an empty string.
  if (!SHGetSpecialFolderPathW(nullptr, buf, csidl, FALSE)) return {};
  return buf;
}

bool RegGet(int view, const std::wstring& key, const std::wstring& value, std::wstring& data, std::string& error) {
  HKEY root;
  std::wstring sub;
  if (!SplitKey(key, root, sub, error)) return false;
  Key k;
  LONG rc = RegOpenKeyExW(root, sub.c_str(), 0, KEY_READ | ViewFlag(view), &k.h);
  if (rc != ERROR_SUCCESS) {
    error =
        "key " + Narrow(key) + " not found in the " + std::to_string(view) + "-bit view (" + std::to_string(rc) + ")";
    return false;
  }
  DWORD type = 0, size = 0;
  // The first query passes no buffer and only reports the type and the size in bytes, so the type
  // can be checked before anything is read.
  rc = RegQueryValueExW(k.h, value.c_str(), nullptr, &type, nullptr, &size);
  if (rc != ERROR_SUCCESS) {
    error = "value " + Narrow(value) + " missing (" + std::to_string(rc) + ")";
    return false;
  }
  if (type != REG_SZ && type != REG_EXPAND_SZ) {
    error = "value " + Narrow(value) + " is not a string (type " + std::to_string(type) + ")";
    return false;
  }
  // One character more than the reported size leaves room for a terminator when the stored string
  // has none. Example: "abc" stored with its null is 8 bytes, so buf holds 5 characters and bytes
  // is 10. The read returns 8, the resize keeps 4 characters, and the trailing-null loop drops the
  // null, leaving "abc".
  std::wstring buf(size / sizeof(wchar_t) + 1, L'\0');
  DWORD bytes = static_cast<DWORD>(buf.size() * sizeof(wchar_t));
  rc = RegQueryValueExW(k.h, value.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buf.data()), &bytes);
  if (rc != ERROR_SUCCESS) {
    error = "cannot read " + Narrow(value);
    return false;
  }
  buf.resize(bytes / sizeof(wchar_t));
  while (!buf.empty() && buf.back() == L'\0') buf.pop_back();
  data = buf;
  return true;
}

bool RegSet(int view, const std::wstring& key, const std::wstring& value, const std::wstring& data,
            std::string& error) {
  HKEY root;
  std::wstring sub;
  if (!SplitKey(key, root, sub, error)) return false;
  Key k;
  // Opens the key, creating it and any missing parents first; an existing key is opened, not
  // replaced.
  LONG rc = RegCreateKeyExW(root, sub.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | ViewFlag(view), nullptr, &k.h, nullptr);
  if (rc != ERROR_SUCCESS) {
    error = "cannot create " + Narrow(key) + " (" + std::to_string(rc) + ")";
    return false;
  }
  // The value is always written as REG_SZ, and its byte count includes the terminating null: "abc"
  // gives (3 + 1) * 2 = 8 bytes.
  rc = RegSetValueExW(k.h, value.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                      static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
  if (rc != ERROR_SUCCESS) {
    error = "cannot write " + Narrow(value) + " (" + std::to_string(rc) + ")";
    return false;
  }
  return true;
}

// Deletes the key with all its subkeys and values in the chosen view. A key that is already gone
// counts as success, both when opening it and when deleting it.
bool RegDeleteTree(int view, const std::wstring& key, std::string& error) {
  HKEY root;
  std::wstring sub;
  if (!SplitKey(key, root, sub, error)) return false;
  {
    // RegDeleteTreeW with a null subkey empties the open key of subkeys and values but keeps the
    // key. The block closes the handle before RegDeleteKeyExW removes the key itself in the same
    // view.
    Key k;
    LONG rc = RegOpenKeyExW(root, sub.c_str(), 0, KEY_ALL_ACCESS | ViewFlag(view), &k.h);
    if (rc == ERROR_FILE_NOT_FOUND) return true;  // nothing to delete
    if (rc != ERROR_SUCCESS) {
      error = "cannot open " + Narrow(key) + " (" + std::to_string(rc) + ")";
      return false;
    }
    rc = RegDeleteTreeW(k.h, nullptr);
    if (rc != ERROR_SUCCESS) {
      error = "cannot empty " + Narrow(key) + " (" + std::to_string(rc) + ")";
      return false;
    }
  }
  LONG rc = RegDeleteKeyExW(root, sub.c_str(), ViewFlag(view), 0);
  if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND) {
    error = "cannot delete " + Narrow(key) + " (" + std::to_string(rc) + ")";
    return false;
  }
  return true;
}

// Takes one snapshot of all processes and pairs each process id with the executable file name
// Toolhelp reports. The list is empty when the snapshot fails.
std::vector<ProcessInfo> Processes() {
  std::vector<ProcessInfo> out;
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snap == INVALID_HANDLE_VALUE) return out;
  PROCESSENTRY32W entry{};
  // Process32FirstW accepts the structure only once dwSize has been set.
  entry.dwSize = sizeof(entry);
  for (BOOL ok = Process32FirstW(snap, &entry); ok; ok = Process32NextW(snap, &entry)) {
    out.push_back({entry.th32ProcessID, entry.szExeFile});
  }
  CloseHandle(snap);
  return out;
}

// Any directory part is cut from each name before the comparison, which ignores case. Every
// matching id is returned, and none when nothing matches.
std::vector<DWORD> FindProcesses(const std::wstring& image) {
  std::vector<DWORD> out;
  for (const ProcessInfo& p : Processes()) {
    std::wstring name = p.image;
    size_t slash = name.find_last_of(L"\\/");
    if (slash != std::wstring::npos) name = name.substr(slash + 1);
    if (lstrcmpiW(name.c_str(), image.c_str()) == 0) out.push_back(p.pid);
  }
  return out;
}

// Returns how many processes were terminated. A process that can't be opened is skipped. Each
// terminated process is counted after a wait of up to 5000 ms, even if the wait times out.
int KillProcesses(const std::wstring& image) {
  int killed = 0;
  for (DWORD pid : FindProcesses(image)) {
    HANDLE h = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid);
    if (!h) continue;
    if (TerminateProcess(h, 137)) {
      WaitForSingleObject(h, 5000);
      ++killed;
    }
    CloseHandle(h);
  }
  return killed;
}

}  // namespace kiv::e2e
