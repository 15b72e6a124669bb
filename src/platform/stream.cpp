/*
 * Implements ReadBuffer on top of the virtual Read, and TMemoryStream, which keeps its bytes in a
 * std::string with a signed 64-bit position.
 */
#include "platform/stream.h"

#include <algorithm>
#include <cstring>

#include "platform/messagetext.h"

namespace kiv {

void TStream::ReadBuffer(void* buffer, std::size_t count) {
  auto* out = static_cast<unsigned char*>(buffer);
  // Loops because Read may return fewer bytes than asked. A 0 means the end came first, and the
  // bytes already copied stay in `buffer`.
  while (count > 0) {
    const std::size_t got = Read(out, count);
    if (got == 0) throw EReadError(MessageText("sstreamreaderror"));
    out += got;
    count -= got;
  }
}

std::size_t TMemoryStream::Read(void* buffer, std::size_t count) {
  const auto size = static_cast<std::int64_t>(data_.size());
  // A position at or past the end, which Seek allows, reads nothing.
  if (position_ >= size) return 0;
  const std::size_t n = std::min<std::size_t>(count, static_cast<std::size_t>(size - position_));
  std::memcpy(buffer, data_.data() + position_, n);
  position_ += static_cast<std::int64_t>(n);
  return n;
}

void TMemoryStream::Write(const void* buffer, std::size_t count) {
  if (count == 0) return;
  const auto at = static_cast<std::size_t>(position_);
  // Writing past the end grows the data, and resize zero-fills any gap left by a Seek: with size 2
  // and position 5, writing 3 bytes gives size 8.
  if (data_.size() < at + count) data_.resize(at + count);
  std::memcpy(data_.data() + at, buffer, count);
  position_ += static_cast<std::int64_t>(count);
}

void TMemoryStream::Seek(std::int64_t position) {
  if (position < 0) throw EStreamError(MessageText("sinvalidstreamposition"));
  position_ = position;
}

std::string TMemoryStream::TakeData() noexcept {
  std::string data = std::move(data_);
  // A moved-from string is in an unspecified state, so it is cleared to leave the stream truly
  // empty.
  data_.clear();
  position_ = 0;
  return data;
}

}  // namespace kiv
