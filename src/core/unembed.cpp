/*
 * Pulls one named entry out of the archive appended to fileName_ by running a TUnZipper limited to
 * that name. Its input goes through AppendedArchiveView so a trailing signature is skipped, and
 * each entry is decoded into a memory stream. ExtractText and ExtractPicture both go through
 * ExtractBytes, then split the bytes into lines or wrap them in a picture.
 */
#include "core/unembed.h"

#include "core/embeddedunzipper.h"
#include "core/signedexecutable.h"
#include "platform/filestream.h"
#include "platform/modulefile.h"

namespace kiv {

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string::size_type start = 0;
  const std::string::size_type size = text.size();
  while (start < size) {
    std::string::size_type end = start;
    while (end < size && text[end] != '\r' && text[end] != '\n') ++end;
    lines.emplace_back(text, start, end - start);
    // CR LF counts as one break, while a lone CR or LF each end a line, so "a\r\rb" gives "a", "",
    // "b". A trailing break adds nothing because the loop stops at size.
    if (end < size && text[end] == '\r' && end + 1 < size && text[end + 1] == '\n')
      start = end + 2;
    else
      start = end + 1;
  }
  return lines;
}

TUnEmbedder::TUnEmbedder() : TUnEmbedder(ModuleFileName()) {}

TUnEmbedder::TUnEmbedder(std::string fileName) : fileName_(std::move(fileName)) {}

std::optional<std::string> TUnEmbedder::ExtractBytes(const std::string& name) {
  std::optional<std::string> result;
  TUnZipper zipper;
  zipper.SetFileName(fileName_);
  // A package signed after it was built has its signature after the archive.
  zipper.SetOnOpenInputStream([this]() -> std::unique_ptr<TStream> {
    return AppendedArchiveView(std::make_unique<TFileStream>(fileName_, TFileStream::fmOpenRead));
  });
  zipper.SetOnCreateStream([](const TFullZipFileEntry&) { return std::make_unique<TMemoryStream>(); });
  zipper.SetOnDoneStream([&result](std::unique_ptr<TStream> stream, const TFullZipFileEntry&, bool complete) {
    // A failed entry leaves nothing behind; its error leaves the run.
    if (complete) result = static_cast<TMemoryStream&>(*stream).TakeData();
  });
  zipper.SetFiles({name});
  zipper.UnZipAllFiles();
  return result;
}

std::optional<std::vector<std::string>> TUnEmbedder::ExtractText(const std::string& name) {
  std::optional<std::string> bytes = ExtractBytes(name);
  if (!bytes) return std::nullopt;
  return SplitLines(*bytes);
}

std::unique_ptr<TPicture> TUnEmbedder::ExtractPicture(const std::string& name) {
  std::optional<std::string> bytes = ExtractBytes(name);
  if (!bytes) return nullptr;
  return std::make_unique<TPicture>(std::move(*bytes));
}

}  // namespace kiv
