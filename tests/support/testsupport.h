#pragma once
// What the tests of every folder need from their surroundings, written once:
// the test run's settings from the environment, whole files, temporary
// folders, folders served by the test nginx and the test client program.
// Paths are UTF-8 strings as the program's own, or std::filesystem paths.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace kiv {
class TTemporaryFolder;
}

namespace kiv::testsupport {

// The variable's value; "" when it is not set.
std::string Env(const char* name);

// The variable's value; a test failure naming it (and how to start the test
// servers, whose settings these are) when it is not set or empty.
std::string ServerEnv(const char* name);

// A path on the fault-injecting test server (scripts/servers.sh).
std::string FaultURL(const std::string& path);

// A Unix path from the environment as this process names it: under Wine a
// "/" path is reached through drive Z:.
std::string HostPath(const std::string& path);

// A name part that no other test process running at the same time uses.
std::string Unique();

// The running test's name ("" outside a test).
std::string CurrentTestName();

// The whole file; "" when it cannot be read. A path held in a std::string is
// UTF-8 (given to std::filesystem as it is, Windows would read it in the ANSI
// code page); folder/relative may use either slash.
std::string ReadFile(const std::filesystem::path& path);
std::string ReadFile(const std::string& path);
std::string ReadFile(const std::string& folder, const std::string& relative);

// Replaces the file with `content`, creating the folders on the way.
void WriteFile(const std::filesystem::path& path, const std::string& content);
void WriteFile(const std::string& path, const std::string& content);
void WriteFile(const std::string& folder, const std::string& relative, const std::string& content);

// `size` bytes that no compression shrinks, the same for the same seed
// (a file whose transfer must not be shortened by a compressed answer).
std::string Noise(std::size_t size, std::uint64_t seed);

// A new, empty folder below the system's temporary folder, removed with what
// is left in it when the object goes. `tag` (UTF-8, may hold any letter)
// starts its name. Not copied: it owns the folder.
class TTempFolder {
 public:
  explicit TTempFolder(const std::string& tag);
  ~TTempFolder();

  const std::filesystem::path& Path() const noexcept { return path_; }
  const std::string& Utf8() const noexcept;

 private:
  std::unique_ptr<TTemporaryFolder> folder_;
  std::filesystem::path path_;
};

// A TTempFolder that lives until the test executable ends, for a test that
// only needs a path (UTF-8).
std::string MakeTempFolder(const std::string& tag);

// A folder below the test nginx's root ($KIV_TEST_WWW), served at URL().
// Its name joins `tag`, the running test's name and Unique(), so that the
// native and the Windows runs never share one. Made empty on construction
// when the servers run; removed when the object goes.
class TServedFolder {
 public:
  explicit TServedFolder(const std::string& tag);
  ~TServedFolder();
  TServedFolder(const TServedFolder&) = delete;
  TServedFolder& operator=(const TServedFolder&) = delete;

  // False when the test servers' settings are not in the environment
  // (scripts/servers.sh start, then source its env file).
  bool Available() const { return !path_.empty() && !port_.empty(); }
  const std::string& Name() const noexcept { return name_; }
  // The folder as this process names it (UTF-8).
  const std::string& Path() const noexcept { return path_; }
  // "http://127.0.0.1:<port>/<name>", without a final slash.
  std::string URL() const { return "http://127.0.0.1:" + port_ + "/" + name_; }

 private:
  std::string name_, path_, port_;
};

// The test client (tests/clienthelper) in the build folder the test run names
// in $KIV_BINARY_DIR.
std::string ClientHelperPath();
// The synchronising helper (tests/synchelper), likewise.
std::string SyncHelperPath();

// What the test client writes to FILE for --kiv-echo=FILE and
// --kiv-echo-platform=FILE, up to the "CWD=<its current folder>" line that
// ends it: "ARGC=<n>" and one "ARG=<value>" line per argument.
inline std::string ClientHelperEcho(const std::vector<std::string>& arguments) {
  std::string text = "ARGC=" + std::to_string(arguments.size()) + "\n";
  for (const std::string& argument : arguments) text += "ARG=" + argument + "\n";
  return text;
}
// What the test client echoed into `file` (UTF-8 path), the "CWD=" line left out.
std::string ReadClientHelperEcho(const std::string& file);

// What the test client writes for --kiv-stdout=N ('*') and --kiv-stderr=N
// ('#'): the last N bytes of repeated lines of 63 `fill` and "\n", so that
// the text always ends with a whole line.
inline constexpr long long kClientHelperLine = 64;
inline std::string ClientHelperFiller(long long bytes, char fill) {
  std::string line(kClientHelperLine - 1, fill);
  line += '\n';
  std::string text;
  text.reserve(static_cast<std::size_t>(bytes > 0 ? bytes : 0));
  for (; bytes > kClientHelperLine; bytes -= kClientHelperLine) text += line;
  return bytes > 0 ? text + line.substr(static_cast<std::size_t>(kClientHelperLine - bytes)) : text;
}
// How many `fill` characters (newlines aside) those N bytes hold.
inline constexpr long long ClientHelperFillerCount(long long bytes) {
  return bytes - (bytes + kClientHelperLine - 1) / kClientHelperLine;
}

}  // namespace kiv::testsupport
