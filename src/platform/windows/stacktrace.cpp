#include "platform/stacktrace.h"

#include <windows.h>

namespace kiv {
namespace {

// An address in the program's own image as the linker placed it: the loader
// may map the image elsewhere (ASLR), and the symbols kept beside the
// shipped launcher know only the linked addresses.
std::uintptr_t LinkedAddress(std::uintptr_t address) {
  const auto base = reinterpret_cast<std::uintptr_t>(GetModuleHandleW(nullptr));
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + static_cast<std::uintptr_t>(dos->e_lfanew));
  if (address < base || address - base >= nt->OptionalHeader.SizeOfImage) return address;
  return address - base + static_cast<std::uintptr_t>(nt->OptionalHeader.ImageBase);
}

}  // namespace

std::vector<std::uintptr_t> CaptureStackTrace(unsigned skip) {
  void* frames[62];  // the documented limit of frames to skip plus frames to capture is 63 on older systems
  const USHORT count = RtlCaptureStackBackTrace(static_cast<DWORD>(skip) + 1, 62, frames, nullptr);
  std::vector<std::uintptr_t> result;
  for (USHORT i = 0; i < count; ++i) {
    // Frames past the program's own (thread start under some loaders) come back as null.
    if (frames[i] == nullptr) break;
    result.push_back(LinkedAddress(reinterpret_cast<std::uintptr_t>(frames[i])));
  }
  return result;
}

}  // namespace kiv
