/*
 * Builds a list of account SIDs when constructed, each kept as its own byte copy, and answers
 * membership by comparing a given SID with each copy through EqualSid. The process user is added
 * first and is the only one that sets hasUser_. The well-known and installer SIDs are added
 * whenever they can be built, and any that fail are left out.
 */
#include "platform/windows/trustedaccounts.h"

#include <sddl.h>

#include "platform/windows/handles.h"

namespace kiv {

TTrustedAccounts::TTrustedAccounts() {
  TWinHandle token;
  if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.Out())) {
    DWORD size = 0;
    // A call with no buffer only reports the size needed; a size of zero skips the user.
    GetTokenInformation(token.Get(), TokenUser, nullptr, 0, &size);
    std::vector<BYTE> buffer(size);
    if (size != 0 && GetTokenInformation(token.Get(), TokenUser, buffer.data(), size, &size)) {
      const PSID sid = reinterpret_cast<const TOKEN_USER*>(buffer.data())->User.Sid;
      // Copied out, since the SID points into buffer, which is freed when the constructor ends.
      sids_.emplace_back(static_cast<const BYTE*>(sid), static_cast<const BYTE*>(sid) + GetLengthSid(sid));
      hasUser_ = true;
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
  // The account that Windows' own files belong to (NT SERVICE\TrustedInstaller).
  TLocalPtr<void> installer;
  if (ConvertStringSidToSidW(L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464",
                             reinterpret_cast<PSID*>(installer.Out()))) {
    const auto* bytes = static_cast<const BYTE*>(installer.Get());
    sids_.emplace_back(bytes, bytes + GetLengthSid(installer.Get()));
  }
}

bool TTrustedAccounts::Contains(PSID sid) const {
  // An owner that is missing or malformed never matches.
  if (sid == nullptr || !IsValidSid(sid)) return false;
  for (const std::vector<BYTE>& trusted : sids_)
    if (EqualSid(const_cast<BYTE*>(trusted.data()), sid)) return true;
  return false;
}

}  // namespace kiv
