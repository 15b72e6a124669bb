#include "platform/folderpermission.h"

#include <aclapi.h>
#include <windows.h>

#include "platform/windows/wide.h"

namespace kiv {

void GrantFolderPermissions(const std::string& folder) {
  SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
  PSID everyone = nullptr;
  if (!AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone)) return;

  EXPLICIT_ACCESSW access = {};
  access.grfAccessPermissions = GENERIC_ALL;
  access.grfAccessMode = SET_ACCESS;
  access.grfInheritance = SUB_CONTAINERS_AND_OBJECTS_INHERIT;
  access.Trustee.TrusteeForm = TRUSTEE_IS_SID;
  access.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
  access.Trustee.ptstrName = static_cast<LPWSTR>(everyone);

  PACL acl = nullptr;
  if (SetEntriesInAclW(1, &access, nullptr, &acl) == ERROR_SUCCESS) {
    std::wstring path = Widen(folder);
    // No PROTECTED flag: the parent's inheritable entries keep applying.
    SetNamedSecurityInfoW(path.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, acl, nullptr);
  }
  if (acl) LocalFree(acl);
  FreeSid(everyone);
}

}  // namespace kiv
