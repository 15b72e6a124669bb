#pragma once
// The accounts whose files and links the program trusts as its own: the user
// the process runs as, the Administrators group, the system and the installer
// service (who can change anything of anyone's anyway). Only code under
// platform/windows includes this.

#include <windows.h>

#include <vector>

namespace kiv {

class TTrustedAccounts {
 public:
  // Reads the process token's user; the well-known accounts are built.
  TTrustedAccounts();
  // False when the process's own user could not be read: then nothing can be
  // told apart from another user's.
  bool HasUser() const { return hasUser_; }
  // True when `sid` is one of the trusted accounts, or CREATOR OWNER / OWNER
  // RIGHTS (which stand for the owner in an access list).
  bool Contains(PSID sid) const;

 private:
  std::vector<std::vector<BYTE>> sids_;
  bool hasUser_ = false;
};

}  // namespace kiv
