#pragma once
// A folder of its own under the system's temporary folder, for files that
// need to be written somewhere while the program's own folder may be
// read-only (a setup started from a CD or a network share).

#include <string>

namespace kiv {

class TTemporaryFolder {
 public:
  // Creates a new, empty folder named `tag` plus a random suffix under the
  // user's temporary folder. The folder is made by this call, never an
  // existing one reused, so nothing is written through someone else's folder
  // or link. Raises EOSError when it cannot be created.
  explicit TTemporaryFolder(const std::string& tag);
  // Removes the folder and whatever is left in it; failures are ignored.
  ~TTemporaryFolder();
  TTemporaryFolder(const TTemporaryFolder&) = delete;
  TTemporaryFolder& operator=(const TTemporaryFolder&) = delete;

  // The folder's path (UTF-8).
  const std::string& Path() const noexcept { return path_; }

 private:
  std::string path_;
};

}  // namespace kiv
