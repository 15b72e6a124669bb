/*
 * Stores a copy of the image's picture and tells the peer on each assignment or when a set picture
 * is cleared.
 */
#include "gui/extctrls.h"

namespace kiv {

void TImage::SetPicture(const TPicture* picture) {
  if (picture) {
    picture_.emplace(*picture);
  } else {
    if (!picture_) return;
    picture_.reset();
  }
  Changed(TChange::Picture);
}

}  // namespace kiv
