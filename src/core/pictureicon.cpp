/*
 * Forwards a picture's pixels, width and height to the RGBA icon writer; a null picture writes
 * nothing.
 */
#include "core/pictureicon.h"

#include "platform/iconfile.h"

namespace kiv {

std::string WriteIconFile(const TPicture* picture, const std::string& folder, const std::string& name) {
  if (picture == nullptr) return "";
  return WriteIconFile(picture->Pixels().data(), picture->Width(), picture->Height(), folder, name);
}

}  // namespace kiv
