#include "platform/windows/topfolder.h"

#include <aclapi.h>
#include <winioctl.h>
#include <winternl.h>

#include <deque>

#include "platform/folderhandle.h"
#include "platform/messagetext.h"
#include "platform/oserror.h"
#include "platform/windows/ntfile.h"
#include "platform/windows/reparsedata.h"
#include "platform/windows/trustedaccounts.h"
#include "platform/windows/wide.h"

namespace kiv {

namespace {

constexpr ULONG kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// More links than any real setup chains: a loop.
constexpr int kMostLinks = 32;

// A folder reached on the walk, and the path it was reached under (for messages).
struct TStep {
  TWinHandle Handle;
  std::wstring Path;
};

std::string Shown(const std::wstring& path) {
  if (path.rfind(L"\\\\?\\UNC\\", 0) == 0) return Narrow(L"\\\\" + path.substr(8));
  if (path.rfind(L"\\\\?\\", 0) == 0) return Narrow(path.substr(4));
  return Narrow(path);
}

std::wstring Join(const std::wstring& folder, const std::wstring& name) {
  return folder.empty() || folder.back() == L'\\' ? folder + name : folder + L'\\' + name;
}

// The owner of the entry open in `handle` is a trusted account. The handle
// was opened with attributes only: a second one to the same entry (not to a
// name) reads the security descriptor.
bool OwnedByTrusted(HANDLE handle) {
  const TWinHandle reader(ReOpenFile(handle, READ_CONTROL | FILE_READ_ATTRIBUTES, kShareAll,
                                     FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT));
  if (!reader.Valid()) return false;
  PSID owner = nullptr;
  TLocalPtr<void> descriptor;
  if (GetSecurityInfo(reader.Get(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                      reinterpret_cast<PSECURITY_DESCRIPTOR*>(descriptor.Out())) != ERROR_SUCCESS)
    return false;
  const TTrustedAccounts trusted;
  return trusted.HasUser() && trusted.Contains(owner);
}

TMessage KindName(unsigned long tag) {
  if (tag == IO_REPARSE_TAG_MOUNT_POINT) return MessageText("sjunction");
  if (tag == IO_REPARSE_TAG_SYMLINK) return MessageText("ssymboliclink");
  return MessageText("sreparsepoint");
}

[[noreturn]] void RaiseLinked(const std::wstring& path, unsigned long tag) {
  throw ELinkedFolder(MessageText("slinkedfolder", {Shown(path), KindName(tag)}));
}

std::vector<unsigned char> ReadReparseData(HANDLE handle) {
  std::vector<unsigned char> data(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
  DWORD got = 0;
  if (!DeviceIoControl(handle, FSCTL_GET_REPARSE_POINT, nullptr, 0, data.data(), static_cast<DWORD>(data.size()),
                       &got, nullptr))
    return {};
  data.resize(got);
  return data;
}

std::vector<std::wstring> Components(std::wstring_view text) {
  std::vector<std::wstring> parts;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find_first_of(L"\\/", start), text.size());
    if (end > start) parts.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

TWinHandle OpenRoot(const std::wstring& root) {
  TWinHandle handle(CreateFileW(root.c_str(), FILE_READ_ATTRIBUTES | SYNCHRONIZE, kShareAll, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!handle.Valid()) RaiseLastOSError(MessageText("scannotopenfolder", {Shown(root)}));
  return handle;
}

}  // namespace

bool SplitVolumeRoot(std::wstring_view path, std::wstring& root, std::vector<std::wstring>& components) {
  std::size_t end = 0;
  if (path.rfind(L"\\\\?\\UNC\\", 0) == 0) {
    const std::size_t server = path.find(L'\\', 8);
    if (server == std::wstring_view::npos || server == 8 || server + 1 >= path.size() || path[server + 1] == L'\\')
      return false;
    end = std::min(path.find(L'\\', server + 1), path.size());
  } else if (path.rfind(L"\\\\?\\Volume{", 0) == 0) {
    end = path.find(L'}');
    if (end == std::wstring_view::npos) return false;
    ++end;
  } else if (path.rfind(L"\\\\?\\", 0) == 0 && path.size() >= 6 && path[5] == L':' &&
             ((path[4] >= L'A' && path[4] <= L'Z') || (path[4] >= L'a' && path[4] <= L'z'))) {
    end = 6;
  } else {
    return false;
  }
  if (end < path.size() && path[end] != L'\\') return false;
  root.assign(path.substr(0, end));
  root += L'\\';
  components = Components(end < path.size() ? path.substr(end + 1) : std::wstring_view());
  return true;
}

TWinHandle OpenTopFolder(const std::string& path) {
  std::wstring root;
  std::vector<std::wstring> first;
  if (!SplitVolumeRoot(WidePath(path), root, first))
    RaiseOSError(MessageText("sinvalidpath", {path}), ERROR_INVALID_NAME);
  std::vector<TStep> steps;
  steps.push_back({OpenRoot(root), root});
  std::deque<std::wstring> pending(first.begin(), first.end());
  int links = 0;
  while (!pending.empty()) {
    const std::wstring name = std::move(pending.front());
    pending.pop_front();
    if (name == L".") continue;
    if (name == L"..") {  // only from a relative link's target
      if (steps.size() > 1) steps.pop_back();
      continue;
    }
    const TStep& folder = steps.back();
    const std::wstring here = Join(folder.Path, name);
    TRelativeOpen how;
    how.Access = FILE_READ_ATTRIBUTES | SYNCHRONIZE;
    how.Options = FILE_SYNCHRONOUS_IO_NONALERT;
    DWORD code = 0;
    TWinHandle entry = OpenRelative(folder.Handle.Get(), name, how, code);
    if (!entry.Valid()) RaiseOSError(MessageText("scannotopenfolder", {Shown(here)}), code);
    const DWORD attributes = HandleAttributes(entry.Get());
    if (attributes == INVALID_FILE_ATTRIBUTES) RaiseLastOSError(MessageText("scannotopenfolder", {Shown(here)}));
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
      if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        RaiseOSError(MessageText("snotafolder", {Shown(here)}), ERROR_DIRECTORY);
      steps.push_back({std::move(entry), here});
      continue;
    }
    // A reparse point: its owner decides, read from the very entry opened.
    const std::vector<unsigned char> data = ReadReparseData(entry.Get());
    const unsigned long tag = ReparseTag(data.data(), data.size());
    if (!OwnedByTrusted(entry.Get())) RaiseLinked(here, tag);
    if (++links > kMostLinks) RaiseOSError(MessageText("scannotopenfolder", {path}), ERROR_CANT_RESOLVE_FILENAME);
    TLinkTarget target;
    if (ParseLinkTarget(data.data(), data.size(), target)) {
      // What the checked link holds is walked like the rest of the path; its
      // own links are judged in turn.
      std::vector<std::wstring> parts;
      if (!target.Relative) {
        std::wstring targetRoot;
        if (!SplitVolumeRoot(target.Path, targetRoot, parts))
          RaiseOSError(MessageText("scannotopenfolder", {Shown(here)}), ERROR_CANT_RESOLVE_FILENAME);
        steps.clear();
        steps.push_back({OpenRoot(targetRoot), targetRoot});
      } else {
        if (!target.Path.empty() && target.Path.front() == L'\\') steps.resize(1);  // rooted on the link's volume
        parts = Components(target.Path);
      }
      pending.insert(pending.begin(), parts.begin(), parts.end());
      continue;
    }
    // A redirection that cannot be read is not followed blindly.
    if (data.empty() || IsReparseTagNameSurrogate(tag))
      RaiseOSError(MessageText("scannotopenfolder", {Shown(here)}), ERROR_CANT_RESOLVE_FILENAME);
    // Any other reparse point (a placeholder of a cloud folder, a
    // deduplicated folder...) is no redirection: its filter serves the entry
    // itself when it is opened through it.
    how.FollowLink = true;
    how.Options |= FILE_DIRECTORY_FILE;
    TWinHandle served = OpenRelative(folder.Handle.Get(), name, how, code);
    if (!served.Valid()) RaiseOSError(MessageText("scannotopenfolder", {Shown(here)}), code);
    steps.push_back({std::move(served), here});
  }
  // The folder reached, opened again as itself (not by name) with the rights
  // the work in it needs.
  const TStep& last = steps.back();
  TWinHandle top(ReOpenFile(last.Handle.Get(), FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                            kShareAll, FILE_FLAG_BACKUP_SEMANTICS));
  if (!top.Valid()) RaiseLastOSError(MessageText("scannotopenfolder", {path}));
  const DWORD attributes = HandleAttributes(top.Get());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
    RaiseOSError(MessageText("snotafolder", {path}), ERROR_DIRECTORY);
  return top;
}

}  // namespace kiv
