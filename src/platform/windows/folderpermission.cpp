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

void GrantFolderPermissions(const std::string& folder) {
  const TLocalAcl acl = BuildEveryoneFullControlAcl();
  if (!acl.Get()) return;
  std::wstring path = Widen(folder);
  // Only the DACL is replaced, and without the PROTECTED flag, so the
  // parent's inheritable entries keep applying beside this one.
  SetNamedSecurityInfoW(path.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, acl.Get(), nullptr);
}

}  // namespace kiv
