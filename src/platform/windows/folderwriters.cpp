#include "platform/folderwriters.h"

#include <aclapi.h>
#include <windows.h>

#include "platform/windows/handles.h"
#include "platform/windows/trustedaccounts.h"
#include "platform/windows/wide.h"

namespace kiv {

namespace {

// Rights that change what the folder holds or who may: creating files and
// subfolders, writing, deleting, and rewriting the access list or the owner.
// Attributes and extended attributes alone change no content.
constexpr ACCESS_MASK kWriteRights = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_DELETE_CHILD | DELETE | WRITE_DAC |
                                     WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;

}  // namespace

bool OtherUsersMayWrite(const std::string& folder) {
  const TTrustedAccounts trusted;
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
