// Shortcuts as freedesktop desktop entries (the freedesktop Desktop Entry format, version 1.5).

#include "platform/shortcut.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/fileops.h"
#include "platform/messagetext.h"

namespace kiv {
namespace {

// A value of type string: backslash and line breaks are escaped.
std::string EscapeValue(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// The program of an Exec key: always quoted, with the characters the
// format reserves inside quotes escaped, and "%" doubled (field codes).
std::string QuoteExecProgram(const std::string& program) {
  std::string out = "\"";
  for (const char c : program) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    if (c == '%') out += '%';
    out += c;
  }
  return out + "\"";
}

std::string DoublePercent(const std::string& text) {
  std::string out;
  for (const char c : text) {
    out += c;
    if (c == '%') out += '%';
  }
  return out;
}

}  // namespace

std::string ShortcutFileName(const std::string& name) { return name + ".desktop"; }

void CreateShortcut(const std::string& target, const std::string& arguments, const std::string& folder,
                    const std::string& name, const std::string& iconFile) {
  if (folder.empty()) throw EShortcutError(MessageText("sshortcutnofolder", {name}));

  std::string exec = QuoteExecProgram(target);
  if (!arguments.empty()) exec += " " + DoublePercent(arguments);
  std::string entry = "[Desktop Entry]\nType=Application\nName=" + EscapeValue(name) + "\nExec=" + EscapeValue(exec) +
                      "\nPath=" + EscapeValue(ShortcutWorkingFolder(target)) + "\n";
  if (!iconFile.empty()) entry += "Icon=" + EscapeValue(iconFile) + "\n";

  const std::string path = folder + "/" + ShortcutFileName(name);
  const std::string temp = path + ".tmp";
  bool written = false;
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << entry;
    out.flush();
    written = static_cast<bool>(out);
  }
  // Like the shell link's Save, a failure here is not reported.
  std::error_code ignored;
  try {
    if (written) {
      MoveFileReplacing(temp, path);
      return;
    }
  } catch (const Exception&) {
  }
  std::filesystem::remove(temp, ignored);
}

}  // namespace kiv
