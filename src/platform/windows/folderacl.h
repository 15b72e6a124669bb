#pragma once
// The access list that GrantFolderPermissions sets, built apart so the exact
// entry can be checked (Wine keeps no file security descriptors of its own:
// it maps them onto Unix modes). Only code under platform/windows includes this.

#include <windows.h>

#include <utility>

namespace kiv {

// An access list from SetEntriesInAclW, freed with LocalFree.
class TLocalAcl {
 public:
  TLocalAcl() = default;
  ~TLocalAcl() { Reset(); }
  TLocalAcl(TLocalAcl&& other) noexcept : acl_(other.acl_) { other.acl_ = nullptr; }
  TLocalAcl(const TLocalAcl&) = delete;
  TLocalAcl& operator=(const TLocalAcl&) = delete;
  TLocalAcl& operator=(TLocalAcl&&) = delete;

  PACL Get() const noexcept { return acl_; }
  // For an out-parameter: what was held is freed first.
  PACL* Out() noexcept {
    Reset();
    return &acl_;
  }
  void Reset() noexcept {
    if (acl_) LocalFree(std::exchange(acl_, nullptr));
  }

 private:
  PACL acl_ = nullptr;
};

// A new access list holding one entry: Everyone (S-1-1-0), GENERIC_ALL, set
// access, inherited by subfolders and files. Get() is null when the system
// could not build it.
TLocalAcl BuildEveryoneFullControlAcl();

}  // namespace kiv
