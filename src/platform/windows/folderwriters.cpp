#include "platform/folderwriters.h"

#include <aclapi.h>
#include <sddl.h>
#include <windows.h>

#include <vector>

#include "platform/windows/handles.h"
#include "platform/windows/wide.h"

namespace kiv {

namespace {

// Rights that change what the folder holds or who may: creating files and
// subfolders, writing, deleting, and rewriting the access list or the owner.
// Attributes and extended attributes alone change no content.
constexpr ACCESS_MASK kWriteRights = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_DELETE_CHILD | DELETE | WRITE_DAC |
                                     WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;

// The accounts that may write without counting as other users.
class TTrustedWriters {
 public:
  TTrustedWriters() {
    TWinHandle token;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.Out())) {
      DWORD size = 0;
      GetTokenInformation(token.Get(), TokenUser, nullptr, 0, &size);
      std::vector<BYTE> buffer(size);
      if (size != 0 && GetTokenInformation(token.Get(), TokenUser, buffer.data(), size, &size)) {
        const PSID sid = reinterpret_cast<const TOKEN_USER*>(buffer.data())->User.Sid;
        sids_.emplace_back(static_cast<const BYTE*>(sid), static_cast<const BYTE*>(sid) + GetLengthSid(sid));
      }
    }
    for (const WELL_KNOWN_SID_TYPE type :
         {WinLocalSystemSid, WinBuiltinAdministratorsSid, WinCreatorOwnerSid, WinCreatorOwnerRightsSid}) {
      std::vector<BYTE> sid(SECURITY_MAX_SID_SIZE);
      DWORD size = static_cast<DWORD>(sid.size());
      if (CreateWellKnownSid(type, nullptr, sid.data(), &size)) {
        sid.resize(size);
        sids_.push_back(std::move(sid));
      }
    }
    // The account that Windows' own files belong to.
    TLocalPtr<void> installer;
    if (ConvertStringSidToSidW(L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464",
                               reinterpret_cast<PSID*>(installer.Out()))) {
      const auto* bytes = static_cast<const BYTE*>(installer.Get());
      sids_.emplace_back(bytes, bytes + GetLengthSid(installer.Get()));
    }
  }
  bool HasUser() const { return !sids_.empty(); }
  bool Contains(PSID sid) const {
    if (sid == nullptr || !IsValidSid(sid)) return false;
    for (const std::vector<BYTE>& trusted : sids_)
      if (EqualSid(const_cast<BYTE*>(trusted.data()), sid)) return true;
    return false;
  }

 private:
  std::vector<std::vector<BYTE>> sids_;  // the user first
};

}  // namespace

bool OtherUsersMayWrite(const std::string& folder) {
  const TTrustedWriters trusted;
  if (!trusted.HasUser()) return true;
  PSID owner = nullptr;
  PACL dacl = nullptr;
  TLocalPtr<void> descriptor;
  std::wstring path = WidePath(folder);
  if (GetNamedSecurityInfoW(path.data(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                            nullptr, &dacl, nullptr,
                            reinterpret_cast<PSECURITY_DESCRIPTOR*>(descriptor.Out())) != ERROR_SUCCESS)
    return true;
  if (!trusted.Contains(owner)) return true;  // an owner may always rewrite the access list
  if (dacl == nullptr) return true;           // no list: everyone may do everything
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* ace = nullptr;
    if (!GetAce(dacl, i, &ace)) return true;
    const auto* header = static_cast<const ACE_HEADER*>(ace);
    if (header->AceType == ACCESS_DENIED_ACE_TYPE || header->AceType == SYSTEM_AUDIT_ACE_TYPE ||
        header->AceType == SYSTEM_MANDATORY_LABEL_ACE_TYPE)
      continue;  // a denial can only narrow what others may; ignoring it errs on the safe side
    const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(ace);
    if ((allowed->Mask & kWriteRights) == 0) continue;
    // Any other kind of entry that grants writing (object and callback entries
    // keep their account elsewhere) counts as granted to others.
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) return true;
    if (!trusted.Contains(const_cast<DWORD*>(&allowed->SidStart))) return true;
  }
  return false;
}

}  // namespace kiv
