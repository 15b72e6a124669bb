#include "platform/folderpermission.h"

#include <aclapi.h>
#include <windows.h>

#include <utility>

#include "platform/windows/folderacl.h"
#include "platform/windows/wide.h"

namespace kiv {
namespace {

class TSid {
 public:
  TSid() = default;
  ~TSid() { Reset(); }
  TSid(const TSid&) = delete;
  TSid& operator=(const TSid&) = delete;
  PSID Get() const noexcept { return sid_; }
  // For an out-parameter: what was held is freed first.
  PSID* Out() noexcept {
    Reset();
    return &sid_;
  }
  void Reset() noexcept {
    if (sid_) FreeSid(std::exchange(sid_, nullptr));
  }

 private:
  PSID sid_ = nullptr;
};

}  // namespace

TLocalAcl BuildEveryoneFullControlAcl() {
  TLocalAcl acl;
  SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
  TSid everyone;
  if (!AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, everyone.Out())) return acl;

  EXPLICIT_ACCESSW access = {};
  access.grfAccessPermissions = GENERIC_ALL;
  access.grfAccessMode = SET_ACCESS;
  access.grfInheritance = SUB_CONTAINERS_AND_OBJECTS_INHERIT;
  access.Trustee.TrusteeForm = TRUSTEE_IS_SID;
  access.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
  access.Trustee.ptstrName = static_cast<LPWSTR>(everyone.Get());
  // No existing list: the new one holds only this entry.
  if (SetEntriesInAclW(1, &access, nullptr, acl.Out()) != ERROR_SUCCESS) acl.Reset();
  return acl;
}

namespace {

bool FullControl(ACCESS_MASK mask) { return (mask & GENERIC_ALL) != 0 || (mask & FILE_ALL_ACCESS) == FILE_ALL_ACCESS; }

// True when the folder's own access list already holds the entry this grant
// sets: full control for Everyone on the folder and, inherited, on what it
// holds (the system may keep it as one entry or split it in two).
bool AlreadyGranted(std::wstring& path, PSID everyone) {
  PACL dacl = nullptr;
  TLocalPtr<void> descriptor;
  if (GetNamedSecurityInfoW(path.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr,
                            descriptor.Out()) != ERROR_SUCCESS ||
      dacl == nullptr)
    return false;
  bool onFolder = false, onContents = false;
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* ace = nullptr;
    if (!GetAce(dacl, i, &ace)) return false;
    const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(ace);
    const BYTE flags = allowed->Header.AceFlags;
    if (allowed->Header.AceType != ACCESS_ALLOWED_ACE_TYPE || (flags & INHERITED_ACE) != 0 ||
        !FullControl(allowed->Mask) || !EqualSid(const_cast<DWORD*>(&allowed->SidStart), everyone))
      continue;
    if ((flags & INHERIT_ONLY_ACE) == 0) onFolder = true;
    if ((flags & (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE)) == (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE) &&
        (flags & NO_PROPAGATE_INHERIT_ACE) == 0)
      onContents = true;
  }
  return onFolder && onContents;
}

}  // namespace

void GrantFolderPermissions(const std::string& folder) {
  const TLocalAcl acl = BuildEveryoneFullControlAcl();
  if (!acl.Get()) return;
  std::wstring path = WidePath(folder);
  // Setting it again would rewrite the access list of every file below (and
  // so move each file's change-journal number, which the digest cache relies
  // on): only when it is missing. Files created since inherit it anyway.
  SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
  TSid everyone;
  if (AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, everyone.Out()) &&
      AlreadyGranted(path, everyone.Get()))
    return;
  // Only the DACL is replaced, and without the PROTECTED flag, so the
  // parent's inheritable entries keep applying beside this one.
  SetNamedSecurityInfoW(path.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, acl.Get(), nullptr);
}

}  // namespace kiv
