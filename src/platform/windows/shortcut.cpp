/*
 * Writes a Windows shortcut (.lnk) through the shell's COM link object. The one object is queried
 * twice: for IShellLinkW, to set the target, arguments, working folder and icon, and for
 * IPersistFile, to save it as folder\name.lnk. Every failing HRESULT becomes an EOleSysError that
 * carries the system's text and the code in hex.
 */
#include "platform/shortcut.h"

#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>
#include <windows.h>

#include <cstdio>

#include "platform/messagetext.h"
#include "platform/oserror.h"
#include "platform/windows/handles.h"
#include "platform/windows/wide.h"

namespace kiv {
namespace {

[[noreturn]] void RaiseOle(const TMessage& what, HRESULT result) {
  char code[16];
  // The HRESULT is printed as eight uppercase hex digits after "0x", beside the system's text for
  // the same value.
  std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
  throw EOleSysError(what + ": " + SystemErrorMessage(static_cast<unsigned long>(result)) + " (" + code + ")",
                     static_cast<long>(result));
}

}  // namespace

std::string ShortcutFileName(const std::string& name) { return name + ".lnk"; }

void CreateShortcut(const std::string& target, const std::string& arguments, const std::string& folder,
                    const std::string& name, const std::string& iconFile) {
  // With no folder the file name would be "\name.lnk", a path rooted on the current drive, so an
  // empty folder is refused before any COM work.
  if (folder.empty()) throw EShortcutError(MessageText("sshortcutnofolder", {name}));

  TComPtr<IUnknown> object;
  HRESULT result = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IUnknown,
                                    object.OutVoid());
  if (FAILED(result)) RaiseOle("Cannot create the shell link object", result);
  TComPtr<IShellLinkW> link;
  result = object->QueryInterface(IID_IShellLinkW, link.OutVoid());
  if (FAILED(result)) RaiseOle("The shell link object has no IShellLinkW", result);
  TComPtr<IPersistFile> file;
  result = object->QueryInterface(IID_IPersistFile, file.OutVoid());
  if (FAILED(result)) RaiseOle("The shell link object has no IPersistFile", result);

  // A shortcut that was not saved, or saved without its target, must not pass for created.
  const std::string fileName = folder + "\\" + ShortcutFileName(name);
  // Each setter and the save go through this check, so the error names the shortcut file being
  // made.
  const auto check = [&](HRESULT step) {
    if (FAILED(step)) RaiseOle(MessageText("scannotcreateshortcut", {fileName}), step);
  };
  check(link->SetPath(Widen(target).c_str()));
  check(link->SetArguments(Widen(arguments).c_str()));
  check(link->SetWorkingDirectory(Widen(ShortcutWorkingFolder(target)).c_str()));
  check(link->SetIconLocation(Widen(iconFile).c_str(), 0));
  // Save comes last, so a failing setter means no file is written. FALSE keeps the link object
  // from taking the saved file as its current one.
  check(file->Save(Widen(fileName).c_str(), FALSE));
}

}  // namespace kiv
