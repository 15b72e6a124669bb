/*
 * Implements TFileStream over a Win32 file handle kept in a private Handle struct, so callers
 * never see windows.h. A stream either opens or creates a file by name or adopts a handle opened
 * elsewhere; reads, writes, seeks and size queries all go to that handle, and a failed system call
 * is thrown as a stream exception carrying the system's message. After Close, Position and Size
 * report 0 while Read and Write throw.
 */
#include "platform/filestream.h"

#include <windows.h>

#include "platform/messagetext.h"
#include "platform/oserror.h"
#include "platform/windows/handles.h"
#include "platform/windows/wide.h"

namespace kiv {

struct TFileStream::Handle {
  TWinHandle file;
};

TFileStream::TFileStream(const std::string& fileName, TMode mode)
    : fileName_(fileName), handle_(std::make_unique<Handle>()) {
  if (mode == fmOpenRead) {
    // Readers share writing too, so a file another program holds open for writing can still be
    // read.
    handle_->file.Reset(CreateFileW(WidePath(fileName).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle_->file.Valid())
      throw EFOpenError(MessageText("scannotopenfile", {fileName}) + ": " + SystemErrorMessage(LastOSErrorCode()));
  } else {
    // CREATE_NEW fails on anything at the path, a link included.
    handle_->file.Reset(CreateFileW(WidePath(fileName).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                    mode == fmCreateNew ? CREATE_NEW : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle_->file.Valid())
      throw EFCreateError(MessageText("scannotcreatefile", {fileName}) + ": " + SystemErrorMessage(LastOSErrorCode()));
  }
}

// The handle is not checked here; an invalid one makes later reads and writes throw.
TFileStream::TFileStream(const std::string& fileName, std::intptr_t osFile)
    : fileName_(fileName), handle_(std::make_unique<Handle>()) {
  handle_->file.Reset(reinterpret_cast<HANDLE>(osFile));
}

TFileStream::~TFileStream() = default;

void TFileStream::Close() {
  if (!handle_ || !handle_->file.Valid()) return;
  // Release empties the wrapper before the close, so a failed close is reported once and a second
  // Close does nothing.
  if (!CloseHandle(handle_->file.Release()))
    throw EWriteError(MessageText("scannotwritefile", {fileName_}) + ": " + SystemErrorMessage(LastOSErrorCode()));
}

void TFileStream::FlushToDisk() {
  if (!handle_->file.Valid() || !FlushFileBuffers(handle_->file.Get()))
    throw EWriteError(MessageText("scannotwritefile", {fileName_}) + ": " + SystemErrorMessage(LastOSErrorCode()));
}

std::size_t TFileStream::Read(void* buffer, std::size_t count) {
  if (!handle_->file.Valid()) throw EReadError(MessageText("sstreamreaderror"));
  // Each call asks for at most 1 GiB (0x40000000) so the count fits a DWORD; a larger count gives
  // a short read, and 0 returned means end of file.
  const DWORD want = count > 0x40000000u ? 0x40000000u : static_cast<DWORD>(count);
  DWORD got = 0;
  if (!ReadFile(handle_->file.Get(), buffer, want, &got, nullptr))
    throw EReadError(MessageText("sstreamreaderror") + ": " + SystemErrorMessage(LastOSErrorCode()));
  return got;
}

void TFileStream::Write(const void* buffer, std::size_t count) {
  if (!handle_->file.Valid()) throw EWriteError(MessageText("sstreamwriteerror"));
  const auto* in = static_cast<const unsigned char*>(buffer);
  while (count > 0) {
    const DWORD want = count > 0x40000000u ? 0x40000000u : static_cast<DWORD>(count);
    DWORD put = 0;
    // A write of zero bytes would loop forever, so it is treated as a failure.
    if (!WriteFile(handle_->file.Get(), in, want, &put, nullptr) || put == 0)
      throw EWriteError(MessageText("scannotwritefile", {fileName_}) + ": " + SystemErrorMessage(LastOSErrorCode()));
    in += put;
    // Partial writes advance and loop: 3 GiB goes out as three 1 GiB calls.
    count -= put;
  }
}

void TFileStream::Seek(std::int64_t position) {
  if (position < 0) throw EStreamError(MessageText("sinvalidstreamposition"));
  LARGE_INTEGER to;
  to.QuadPart = position;
  if (!SetFilePointerEx(handle_->file.Get(), to, nullptr, FILE_BEGIN))
    throw EStreamError(MessageText("sstreamseekerror") + ": " + SystemErrorMessage(LastOSErrorCode()));
}

std::int64_t TFileStream::Position() const {
  if (!handle_->file.Valid()) return 0;  // closed
  LARGE_INTEGER zero;
  zero.QuadPart = 0;
  LARGE_INTEGER at;
  if (!SetFilePointerEx(handle_->file.Get(), zero, &at, FILE_CURRENT))
    throw EStreamError(MessageText("sstreamseekerror") + ": " + SystemErrorMessage(LastOSErrorCode()));
  return at.QuadPart;
}

std::int64_t TFileStream::Size() const {
  if (!handle_->file.Valid()) return 0;  // closed
  LARGE_INTEGER size;
  if (!GetFileSizeEx(handle_->file.Get(), &size))
    throw EStreamError(MessageText("sstreamseekerror") + ": " + SystemErrorMessage(LastOSErrorCode()));
  return size.QuadPart;
}

}  // namespace kiv
