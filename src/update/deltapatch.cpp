#include "update/deltapatch.h"

#include <zstd.h>

#include <memory>
#include <vector>

#include "core/resources.h"
#include "platform/filestream.h"

namespace kiv {
namespace {

struct TDCtxFree {
  void operator()(ZSTD_DCtx* context) const noexcept { ZSTD_freeDCtx(context); }
};
using TDCtx = std::unique_ptr<ZSTD_DCtx, TDCtxFree>;

// The longest zstd frame header (kFrameHeaderMax, a name of the
// library's unstable part).
constexpr std::size_t kFrameHeaderMax = 18;

[[noreturn]] void Fail(const TMessage& reason) { throw EDeltaPatchError(reason); }

void Check(std::size_t result, const char* what) {
  if (ZSTD_isError(result)) Fail(std::string(what) + ": " + ZSTD_getErrorName(result));
}

}  // namespace

TSHA1Digest ApplyDeltaPatch(const std::string& base, const std::string& patchPath, const std::string& outputPath) {
  if (static_cast<std::int64_t>(base.size()) > kMaxDeltaFileBytes) Fail(MessageOf(spatchbasetoolarge));
  TFileStream patch(patchPath, TFileStream::fmOpenRead);
  std::vector<char> input(ZSTD_DStreamInSize());
  std::vector<char> output(ZSTD_DStreamOutSize());

  // The header first: the result's size decides the decoder's buffer, so a
  // patch must announce it, within the limit.
  std::size_t filled = 0;
  while (filled < kFrameHeaderMax) {
    const std::size_t got = patch.Read(input.data() + filled, kFrameHeaderMax - filled);
    if (got == 0) break;
    filled += got;
  }
  const unsigned long long announced = ZSTD_getFrameContentSize(input.data(), filled);
  if (announced == ZSTD_CONTENTSIZE_ERROR) Fail(MessageOf(spatchnotzstd));
  if (announced == ZSTD_CONTENTSIZE_UNKNOWN) Fail(MessageOf(spatchnoresultsize));
  if (announced > static_cast<unsigned long long>(kMaxDeltaFileBytes)) Fail(MessageOf(spatchresulttoolarge));

  const TDCtx context(ZSTD_createDCtx());
  if (!context) Fail(MessageOf(spatchnomemory));
  Check(ZSTD_DCtx_setParameter(context.get(), ZSTD_d_windowLogMax, kMaxDeltaWindowLog), "windowLogMax");
  Check(ZSTD_DCtx_refPrefix(context.get(), base.data(), base.size()), "prefixo");

  TFileStream out(outputPath, TFileStream::fmCreateNew);
  TSHA1Context digest;
  std::uint64_t written = 0;
  // One step of the decoder: what it yields is hashed and written as it comes.
  std::size_t produced = 0;
  const auto step = [&](ZSTD_inBuffer& in) {
    ZSTD_outBuffer result{output.data(), output.size(), 0};
    const std::size_t status = ZSTD_decompressStream(context.get(), &result, &in);
    Check(status, "patch corrompido");
    produced = result.pos;
    if (produced > 0) {
      digest.Update(output.data(), produced);
      out.Write(output.data(), produced);
      written += produced;
    }
    return status;
  };
  bool frameEnded = false;
  for (;;) {
    if (filled == 0) {
      filled = patch.Read(input.data(), input.size());
      if (filled == 0) break;
    }
    if (frameEnded) Fail(MessageOf(spatchdataafterend));
    ZSTD_inBuffer in{input.data(), filled, 0};
    while (in.pos < in.size) {
      if (step(in) == 0) {
        frameEnded = true;
        if (in.pos < in.size) Fail(MessageOf(spatchdataafterend));
        break;
      }
    }
    filled = 0;
  }
  // The last bytes may still sit in the decoder after the input ended.
  while (!frameEnded) {
    ZSTD_inBuffer in{nullptr, 0, 0};
    if (step(in) == 0) {
      frameEnded = true;
    } else if (produced == 0) {
      Fail(MessageOf(spatchcut));
    }
  }
  if (written != announced) Fail(MessageOf(spatchresultwrongsize));
  out.Close();
  return digest.Final();
}

}  // namespace kiv
