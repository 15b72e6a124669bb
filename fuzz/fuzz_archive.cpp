// Whole files into the archive reader: any input must end in the reader's
// errors, never in a crash, a hang or unbounded memory.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/embeddedunzipper.h"
#include "gui/picture.h"
#include "platform/stream.h"

namespace {

// Counts what it is given and keeps only a bounded prefix (enough for a picture).
class TSinkStream : public kiv::TStream {
 public:
  std::size_t Read(void*, std::size_t) override { return 0; }
  void Write(const void* buffer, std::size_t count) override {
    const auto* bytes = static_cast<const char*>(buffer);
    if (kept_.size() < kKeep) kept_.append(bytes, std::min(count, kKeep - kept_.size()));
    size_ += static_cast<std::int64_t>(count);
  }
  void Seek(std::int64_t) override {}
  std::int64_t Position() const override { return size_; }
  std::int64_t Size() const override { return size_; }
  const std::string& Kept() const { return kept_; }

 private:
  static constexpr std::size_t kKeep = 1 << 20;
  std::string kept_;
  std::int64_t size_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string file(reinterpret_cast<const char*>(data), size);
  kiv::TUnZipper zipper;
  zipper.SetFileName("fuzz.exe");
  zipper.SetOnOpenInputStream([&] { return std::make_unique<kiv::TMemoryStream>(file); });
  zipper.SetOnCreateStream([](const kiv::TFullZipFileEntry&) { return std::make_unique<TSinkStream>(); });
  zipper.SetOnDoneStream([](std::unique_ptr<kiv::TStream> stream, const kiv::TFullZipFileEntry& entry, bool complete) {
    const std::string& name = entry.ArchiveFileName;
    if (!complete || name.size() < 4 || name.compare(name.size() - 4, 4, ".png") != 0) return;
    try {
      kiv::TPicture picture(static_cast<TSinkStream&>(*stream).Kept());
    } catch (const kiv::EInvalidGraphic&) {
    }
  });
  try {
    zipper.UnZipAllFiles();
  } catch (const kiv::Exception&) {
    // The reader's errors are the expected outcome for most inputs.
  }
  return 0;
}
