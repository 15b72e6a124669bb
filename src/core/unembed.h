#pragma once
// Single entries of the archive appended to the running executable, as text
// lines or as a picture.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gui/picture.h"

namespace kiv {

class TUnEmbedder {
 public:
  // Reads the archive at the end of `fileName`, or right before the
  // Authenticode signature that ends it; by default the running executable
  // (ModuleFileName(), which tests can point at a fixture).
  TUnEmbedder();
  explicit TUnEmbedder(std::string fileName);

  // The entry's lines (broken at CR, LF or CR LF, bytes unchanged; a final
  // line break adds no empty line), or nullopt when no entry has that name
  // (compared ignoring letter case; the last of several matches wins).
  std::optional<std::vector<std::string>> ExtractText(const std::string& name);
  // The entry decoded as a picture, or nullptr when no entry has that name.
  // Raises EInvalidGraphic when the data is not a picture.
  std::unique_ptr<TPicture> ExtractPicture(const std::string& name);

  // The entry's bytes, or nullopt when no entry has that name.
  std::optional<std::string> ExtractBytes(const std::string& name);

  const std::string& FileName() const noexcept { return fileName_; }

 private:
  std::string fileName_;
};

// Text broken into lines as ExtractText does.
std::vector<std::string> SplitLines(const std::string& text);

}  // namespace kiv
