/*
 * Decodes encoded picture bytes into 8-bit RGBA pixels with stb_image, built here for PNG only and
 * decoding from memory. The constructor keeps the original bytes beside the pixels. Empty input,
 * input too large for stb's int length, and any decoding failure are all raised as
 * EInvalidGraphic, with a reason in the message.
 */
#include "gui/picture.h"

#include <climits>
#include <memory>

#include "platform/messagetext.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#include <stb_image.h>

namespace kiv {
namespace {
// The deleter that hands stb's pixel buffer back to stbi_image_free, so the buffer is released
// when the unique_ptr leaves scope.
struct StbFree {
  void operator()(stbi_uc* pixels) const noexcept { stbi_image_free(pixels); }
};
}  // namespace

TPicture::TPicture(std::string bytes) : bytes_(std::move(bytes)) {
  if (bytes_.empty()) throw EInvalidGraphic(MessageText("sunknownpicture", {"no data"}));
  // stb takes the data length as an int, so larger data cannot be passed to it.
  if (bytes_.size() > static_cast<std::size_t>(INT_MAX))
    throw EInvalidGraphic(MessageText("sunknownpicture", {"data too large"}));
  int width = 0;
  int height = 0;
  int channels = 0;
  // STBI_rgb_alpha asks stb for four channels per pixel whatever the file holds. channels receives
  // the file's own count and is not used afterwards.
  std::unique_ptr<stbi_uc, StbFree> pixels(stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes_.data()),
                                                                 static_cast<int>(bytes_.size()), &width, &height,
                                                                 &channels, STBI_rgb_alpha));
  if (!pixels) {
    const char* reason = stbi_failure_reason();
    // stb may report no reason, and the generic "not a picture" is used then.
    throw EInvalidGraphic(MessageText("sunknownpicture", {reason ? reason : "not a picture"}));
  }
  width_ = width;
  height_ = height;
  // The size is computed in size_t, so int overflow is avoided: 100 x 50 gives 20000 bytes.
  const std::size_t size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
  pixels_.assign(pixels.get(), pixels.get() + size);
}

}  // namespace kiv
