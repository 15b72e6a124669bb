// THTTPDownloader against real servers: the scripted fault server
// (tests/net/faultserver.py) for the misbehaving answers, nginx for plain and
// TLS downloads, tinyproxy with Basic authentication in between.
// scripts/servers.sh starts them and writes the variables read here.

#include "update/httpdownloader.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "net/httpclient.h"
#include "platform/fspath.h"
#include "platform/oserror.h"
#include "platform/sha1.h"
#include "support/testsupport.h"
#include "support/trustedca.h"
#include "update/paralleldownloads.h"

namespace kiv {
namespace {

namespace fs = std::filesystem;
using Event = std::pair<TDownloadStatus, std::string>;

// Every setting read here is the test servers': a missing one fails the test.
using testsupport::ServerEnv;

// Builds a plain-HTTP loopback URL on the nginx port from KIV_HTTP_PORT. The path is appended
// after one slash, so callers pass it without a leading one, e.g. Path() gives
// "<folder>/file.bin".
std::string NginxURL(const std::string& path) { return "http://127.0.0.1:" + ServerEnv("KIV_HTTP_PORT") + "/" + path; }

// The fault server's body bytes (faultserver.py, pattern()).
std::string Pattern(std::int64_t offset, std::int64_t count) {
  std::string out;
  out.reserve(static_cast<std::size_t>(count));
  // Each byte depends only on its absolute position i, so Pattern(30000, 70000) equals the tail of
  // Pattern(0, 100000). A body that was resumed or restarted therefore only matches Pattern(0,
  // size) if every piece landed at its right offset. Example: i = 0, 1, 2 give bytes 0, 7, 14; i =
  // 251 gives (1757 + 1) & 0xFF = 222.
  for (std::int64_t i = offset; i < offset + count; ++i) {
    // The position wraps, so the sequence repeats every 65521 bytes and larger bodies stay
    // comparable.
    const std::int64_t j = i % 65521;
    out.push_back(static_cast<char>((j * 7 + j / 251) & 0xFF));
  }
  return out;
}

using testsupport::ReadFile;
using testsupport::WriteFile;

// Each test gets its own temporary folder and a fresh downloader. The fixture records every status
// event in order and every requested pause, so retry timing is checked as values without the test
// actually waiting.
class HTTPDownloaderTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = temp_.Path();
    // Events are stored as (status, value) pairs in arrival order, so most tests compare the whole
    // sequence at once.
    downloader_.OnStatus = [this](TDownloadStatus status, const std::string& value) {
      events_.emplace_back(status, value);
    };
    // Pause only records the milliseconds and returns at once. Without it the ten-attempt test
    // would sleep 500 × (1 + … + 10) = 27500 ms.
    downloader_.Pause = [this](unsigned ms) { pauses_.push_back(ms); };
  }
  // The name goes through Utf8Path and back, so non-ASCII names such as the nested one in
  // ReplacesAnExistingFile… reach the file system intact. Download receives the UTF-8 string form.
  std::string Target(const std::string& name = "target.bin") const { return PathUtf8(dir_ / Utf8Path(name)); }

  // Files left in the test folder, by name (a leftover temporary file shows here).
  std::vector<std::string> FolderContent() const {
    std::vector<std::string> names;
    // The walk is recursive and keeps only file names, so a leftover temporary file in any
    // subfolder shows up. Iteration order is unspecified; the tests only compare against empty or
    // one-element lists, where order cannot matter.
    for (const auto& entry : fs::recursive_directory_iterator(dir_)) names.push_back(PathUtf8(entry.path().filename()));
    return names;
  }

  // Runs a download expected to fail; returns the exception.
  EDownloadFailed ExpectFailure(const std::string& url, const std::string& target) {
    // Only EDownloadFailed is caught. Other exceptions, such as EConvertError or EOSError, escape
    // and fail the test, so tests expecting those use EXPECT_THROW directly.
    try {
      downloader_.Download(url, target);
    } catch (const EDownloadFailed& e) {
      return e;
    }
    // A nonfatal failure is recorded and an empty-message exception returned, so the caller's
    // checks on the message still run and fail visibly instead of crashing.
    ADD_FAILURE() << "no EDownloadFailed for " << url;
    return EDownloadFailed("");
  }

  // Members are destroyed in reverse order, so downloader_ goes before temp_ removes the folder.
  testsupport::TTempFolder temp_{"dl"};
  fs::path dir_;
  THTTPDownloader downloader_;
  std::vector<Event> events_;
  std::vector<unsigned> pauses_;
};

TEST_F(HTTPDownloaderTest, CompleteAnswerIsStoredWithItsEventsAndCounters) {
  std::vector<std::string> progress;
  std::vector<std::vector<std::string>> headerBlocks;
  // Only the event name is kept; the two counts are ignored here.
  downloader_.OnProgress = [&](const std::string& event, std::int64_t, std::int64_t) { progress.push_back(event); };
  downloader_.OnHeader = [&](const std::vector<std::string>& headers) { headerBlocks.push_back(headers); };

  downloader_.Download(testsupport::FaultURL("ok/200000"), Target());

  EXPECT_EQ(ReadFile(Target()), Pattern(0, 200000));
  // The Iniciado value is the attempt number as text, and the Concluido value is the final body
  // size in bytes.
  EXPECT_EQ(events_, (std::vector<Event>{{TDownloadStatus::Iniciado, "1"}, {TDownloadStatus::Concluido, "200000"}}));
  EXPECT_TRUE(pauses_.empty());
  EXPECT_EQ(downloader_.MaxBytes(), 200000);
  EXPECT_GE(downloader_.CurrentBytes(), 200000);  // body and header bytes read
  EXPECT_EQ(downloader_.Attempts(), 1);
  ASSERT_FALSE(progress.empty());
  // rfind(prefix, 0) == 0 is a starts-with test; the same idiom checks message prefixes
  // throughout.
  EXPECT_EQ(progress.front().rfind("HR_ReadCount Value:", 0), 0u) << progress.front();
  // One header block is delivered per answer, so a single request gives exactly one.
  ASSERT_EQ(headerBlocks.size(), 1u);
  // The block ends with the blank line that closes the header section. It starts with
  // Content-Length, so the status line is not part of it.
  EXPECT_EQ(headerBlocks[0].back(), "");
  EXPECT_EQ(headerBlocks[0].front(), "Content-Length: 200000");
  // Only the target remains, so the temporary file written during the transfer is gone after
  // success.
  EXPECT_EQ(FolderContent(), std::vector<std::string>{"target.bin"});

  // The rules of GetHeaderValue, on the last answer's header lines.
  EXPECT_EQ(downloader_.GetHeaderValue("Content-Length:"), "200000");
  EXPECT_EQ(downloader_.GetHeaderValue("Length:"), "200000");      // found anywhere in the line
  EXPECT_EQ(downloader_.GetHeaderValue("content-length:"), "");    // case-sensitive
  EXPECT_EQ(downloader_.GetHeaderValue("Connection"), ": close");  // the rest after the name, trimmed
  EXPECT_EQ(downloader_.GetHeaderValue("X-Missing:"), "");
}

TEST_F(HTTPDownloaderTest, ReplacesAnExistingFileAndCreatesMissingFolders) {
  // The folder names contain spaces and non-ASCII characters and do not exist yet, so Download has
  // to create both levels.
  const std::string nested = Target("pasta nova/sub ção/arquivo é.bin");
  // The old content is longer than nothing but differs from the new body; the comparison below
  // shows it was replaced, not appended to.
  WriteFile(Utf8Path(Target()), "old content");
  downloader_.Download(testsupport::FaultURL("ok/1000"), Target());
  downloader_.Download(testsupport::FaultURL("ok/3000"), nested);
  EXPECT_EQ(ReadFile(Utf8Path(Target())), Pattern(0, 1000));
  EXPECT_EQ(ReadFile(Utf8Path(nested)), Pattern(0, 3000));
}

TEST_F(HTTPDownloaderTest, EmptyBodyMakesAnEmptyFile) {
  // A zero-length body must still produce a file, and Concluido reports "0".
  downloader_.Download(testsupport::FaultURL("ok/0"), Target());
  EXPECT_TRUE(fs::exists(Utf8Path(Target())));
  EXPECT_EQ(fs::file_size(Utf8Path(Target())), 0u);
  EXPECT_EQ(events_.back(), (Event{TDownloadStatus::Concluido, "0"}));
}

TEST_F(HTTPDownloaderTest, DownloadToStringReturnsTheBody) {
  // "cut/5000/1234" sends 1234 of 5000 bytes and cuts off. The in-memory download still resumes to
  // the whole body, and nothing is written under the test folder.
  EXPECT_EQ(downloader_.DownloadToString(testsupport::FaultURL("cut/5000/1234")), Pattern(0, 5000));
  EXPECT_EQ(FolderContent(), std::vector<std::string>{});
}

// Cut-off answers resumed with a range request.
TEST_F(HTTPDownloaderTest, CutOffBodyIsResumedWithARangeRequest) {
  // Trace: 30000 bytes arrive and the connection is cut (Parcial "30000"). A 500 ms pause follows,
  // then attempt 2 asks for the rest and the file reaches 100000 bytes.
  downloader_.Download(testsupport::FaultURL("cut/100000/30000"), Target());
  EXPECT_EQ(ReadFile(Target()), Pattern(0, 100000));
  EXPECT_EQ(events_, (std::vector<Event>{{TDownloadStatus::Iniciado, "1"},
                                         {TDownloadStatus::Parcial, "30000"},
                                         {TDownloadStatus::Iniciado, "2"},
                                         {TDownloadStatus::Concluido, "100000"}}));
  EXPECT_EQ(pauses_, std::vector<unsigned>{500});
  EXPECT_EQ(downloader_.MaxBytes(), 100000);  // from the first answer, not the 206's remainder
}

// The first answer comes gzip-encoded and is cut off: the file holds decoded
// bytes, so the resumed request asks for the plain body from there (a range
// of the encoded stream would corrupt the file). A server that encodes the
// resumed answer all the same fails the download instead.
TEST_F(HTTPDownloaderTest, CutOffGzipAnswerIsResumedPlain) {
  struct Case {
    const char* path;
    bool resumes;
  };
  // The "/always" variant gzip-encodes the resumed answer as well, which the downloader must
  // refuse.
  const Case cases[] = {{"gzipcut/300000/2000", true}, {"gzipcut/300000/2000/always", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    events_.clear();
    // "before" is written first so the failing case can show the target was left untouched.
    WriteFile(Target(), "before");
    if (c.resumes) {
      downloader_.Download(testsupport::FaultURL(c.path), Target());
      EXPECT_EQ(ReadFile(Target()), Pattern(0, 300000));
      // Expected sequence: Iniciado, Parcial, Iniciado, Concluido.
      ASSERT_EQ(events_.size(), 4u);
      EXPECT_EQ(events_[1].first, TDownloadStatus::Parcial);
      EXPECT_NE(events_[1].second, "0");  // decoded bytes were kept and resumed from
      EXPECT_EQ(events_[3], (Event{TDownloadStatus::Concluido, "300000"}));
    } else {
      // The message names the offending header, and neither the target nor a temporary file is
      // changed.
      const EDownloadFailed error = ExpectFailure(testsupport::FaultURL(c.path), Target());
      EXPECT_NE(error.Message().find("Content-Encoding: gzip"), std::string::npos) << error.Message();
      EXPECT_EQ(ReadFile(Target()), "before");
      EXPECT_EQ(FolderContent(), std::vector<std::string>{"target.bin"});
    }
  }
}

// zstd is asked for too, and decoded as gzip is: some servers and CDNs offer
// it (the test server answers 406 to a request that does not accept it).
TEST_F(HTTPDownloaderTest, ZstdEncodedAnswerIsDecoded) {
  downloader_.Download(testsupport::FaultURL("zstd/300000"), Target());
  EXPECT_EQ(ReadFile(Target()), Pattern(0, 300000));
  EXPECT_EQ(events_.back(), (Event{TDownloadStatus::Concluido, "300000"}));
}

TEST_F(HTTPDownloaderTest, FullAnswerToARangeRequestStartsTheBodyOver) {
  // The cut comes at 25000 bytes, and the range request gets a 200 with the whole body. The kept
  // bytes must be dropped: appending would give 25000 + 80000 = 105000 bytes with a repeated
  // start.
  downloader_.Download(testsupport::FaultURL("ignorerange/80000/25000"), Target());
  EXPECT_EQ(ReadFile(Target()), Pattern(0, 80000));
  EXPECT_EQ(events_.back(), (Event{TDownloadStatus::Concluido, "80000"}));
}

// The digest is taken while the body is written: it must be the digest of the
// whole file also when the body came in pieces or started over.
TEST_F(HTTPDownloaderTest, BodyHashedAsItArrivesReplacesTheFileOnlyWithTheExpectedDigest) {
  const struct {
    const char* path;
    std::int64_t size;
  } cases[] = {{"ok/70000", 70000}, {"cut/100000/30000", 100000}, {"ignorerange/80000/25000", 80000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string body = Pattern(0, c.size);
    // The target is rewritten on each loop pass, so every case starts from "previous".
    WriteFile(Utf8Path(Target()), "previous");
    TSHA1Digest actual{};
    // The digest of body + "x" cannot be the body's own. The call returns false, reports the real
    // digest through actual, and keeps the old file.
    EXPECT_FALSE(downloader_.DownloadIfDigest(testsupport::FaultURL(c.path), Target(), SHA1OfBuffer(body + "x"), actual));
    EXPECT_EQ(actual, SHA1OfBuffer(body));
    EXPECT_EQ(ReadFile(Target()), "previous");
    EXPECT_EQ(FolderContent(), std::vector<std::string>{"target.bin"});  // no temporary file left

    // With the matching digest the same download replaces the target.
    EXPECT_TRUE(downloader_.DownloadIfDigest(testsupport::FaultURL(c.path), Target(), SHA1OfBuffer(body), actual));
    EXPECT_EQ(ReadFile(Target()), body);
    EXPECT_EQ(FolderContent(), std::vector<std::string>{"target.bin"});
  }
}

TEST_F(HTTPDownloaderTest, PartialAnswerForAnotherRangeFailsInsteadOfCorruptingTheFile) {
  WriteFile(Utf8Path(Target()), "keep me");
  // After the cut at 4000, the server's 206 covers bytes 0-8999 instead of 4000-8999. Appending
  // that would corrupt the file.
  const EDownloadFailed error = ExpectFailure(testsupport::FaultURL("wrongrange/9000/4000"), Target());
  // The message is the status code and reason followed by the Content-Range header line of the
  // refused answer.
  EXPECT_EQ(error.Message(), "206 Partial Content Content-Range: bytes 0-8999/9000");
  EXPECT_EQ(events_.back(), (Event{TDownloadStatus::Erro, error.Message()}));
  // Two attempts: the cut first answer, then the mismatched partial one that ends the download.
  EXPECT_EQ(downloader_.Attempts(), 2);
  EXPECT_EQ(ReadFile(Utf8Path(Target())), "keep me");
  EXPECT_EQ(FolderContent(), std::vector<std::string>{"target.bin"});
}

TEST_F(HTTPDownloaderTest, EveryAnswerCutOffEndsAfterTenRequestsWithGrowingPauses) {
  WriteFile(Utf8Path(Target()), "keep me");
  // Every answer sends 100 more bytes and then cuts off, so the body never completes.
  const EDownloadFailed error = ExpectFailure(testsupport::FaultURL("cutalways/100000/100"), Target());

  EXPECT_EQ(downloader_.Attempts(), 10);
  // Pauses grow by 500 ms per attempt, and there are ten for ten attempts: the last comes after
  // the tenth cut, before the failure is raised.
  EXPECT_EQ(pauses_, (std::vector<unsigned>{500, 1000, 1500, 2000, 2500, 3000, 3500, 4000, 4500, 5000}));
  // Ten attempts each give Iniciado and Parcial, plus one final Erro: 2 × 10 + 1 = 21 events.
  ASSERT_EQ(events_.size(), 21u);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(events_[2 * i], (Event{TDownloadStatus::Iniciado, std::to_string(i + 1)}));
    // The Parcial value is the total kept so far: 100 after the first answer, 1000 after the
    // tenth.
    EXPECT_EQ(events_[2 * i + 1], (Event{TDownloadStatus::Parcial, std::to_string(100 * (i + 1))}));
  }
  EXPECT_EQ(events_.back().first, TDownloadStatus::Erro);
  EXPECT_EQ(events_.back().second, error.Message());
  // The message starts with the last answer's status line.
  EXPECT_EQ(error.Message().rfind("206 Partial Content ", 0), 0u) << error.Message();
  EXPECT_EQ(ReadFile(Utf8Path(Target())), "keep me");
  EXPECT_EQ(FolderContent(), std::vector<std::string>{"target.bin"});
}

TEST_F(HTTPDownloaderTest, ThreeEmptyCutOffsEndWithoutPauses) {
  // "emptycut" answers cut off before any body byte. Three such answers end the download without a
  // pause.
  const EDownloadFailed error = ExpectFailure(testsupport::FaultURL("emptycut/5000000000"), Target());
  // 5000000000 exceeds 2^32 = 4294967296, so the size is kept in 64 bits.
  EXPECT_EQ(downloader_.MaxBytes(), 5000000000);  // beyond 32 bits
  EXPECT_EQ(downloader_.Attempts(), 3);
  EXPECT_EQ(downloader_.EmptyPartials(), 3);
  EXPECT_TRUE(pauses_.empty());
  // Three attempts of Iniciado and Parcial "0", then Erro: 3 × 2 + 1 = 7 events.
  EXPECT_EQ(events_.size(), 7u);
  EXPECT_EQ(events_[1], (Event{TDownloadStatus::Parcial, "0"}));
  EXPECT_EQ(events_.back(), (Event{TDownloadStatus::Erro, error.Message()}));
  // The failure reports the last answer's "200 OK" status line.
  EXPECT_EQ(error.Message().rfind("200 OK ", 0), 0u) << error.Message();
  // No body byte ever arrived, and no target existed before, so none is created.
  EXPECT_FALSE(fs::exists(Utf8Path(Target())));
  EXPECT_EQ(FolderContent(), std::vector<std::string>{});
}

TEST_F(HTTPDownloaderTest, TwoRedirectsAreFollowedAndTheThirdFails) {
  // Each hop counts as an attempt (Iniciado "1" to "3"), and Redirecionado carries the Location
  // that is followed next.
  downloader_.Download(testsupport::FaultURL("redirect/2/ok/500"), Target());
  EXPECT_EQ(ReadFile(Target()), Pattern(0, 500));
  EXPECT_EQ(events_, (std::vector<Event>{{TDownloadStatus::Iniciado, "1"},
                                         {TDownloadStatus::Redirecionado, testsupport::FaultURL("redirect/1/ok/500")},
                                         {TDownloadStatus::Iniciado, "2"},
                                         {TDownloadStatus::Redirecionado, testsupport::FaultURL("redirect/0/ok/500")},
                                         {TDownloadStatus::Iniciado, "3"},
                                         {TDownloadStatus::Concluido, "500"}}));

  events_.clear();
  // Three redirects need a third hop, which is refused: the download fails on the third 302 after
  // three attempts, and the other target is never created.
  const EDownloadFailed error = ExpectFailure(testsupport::FaultURL("redirect/3/ok/500"), Target("other.bin"));
  EXPECT_EQ(error.Message(), "302 Found");
  EXPECT_EQ(downloader_.Redirects(), 3);
  EXPECT_EQ(downloader_.Attempts(), 3);
  EXPECT_EQ(events_.back(), (Event{TDownloadStatus::Erro, "302 Found"}));
  EXPECT_FALSE(fs::exists(Utf8Path(Target("other.bin"))));
}

TEST_F(HTTPDownloaderTest, LocationIsTakenAsTheWholeURL) {
  struct Case {
    const char* path;
    std::string location;
  };
  // Both cases send a Location that cannot be fetched: "/ok/10" is used as the whole URL, and the
  // lowercase header gives an empty one.
  const Case cases[] = {
      {"relredirect/ok/10", "/ok/10"},  // a relative reference is not resolved
      {"lowerlocation/ok/10", ""},      // "location:" is not "Location:"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    events_.clear();
    const EDownloadFailed error = ExpectFailure(testsupport::FaultURL(c.path), Target());
    // Events: Iniciado, Redirecionado, Iniciado for the unusable URL, then Erro.
    ASSERT_EQ(events_.size(), 4u);
    EXPECT_EQ(events_[1], (Event{TDownloadStatus::Redirecionado, c.location}));
    EXPECT_EQ(events_[3].first, TDownloadStatus::Erro);
    // "500  " is code 500 with an empty reason; the size check requires a socket-error description
    // after it.
    EXPECT_EQ(error.Message().rfind("500  ", 0), 0u) << error.Message();
    EXPECT_GT(error.Message().size(), 5u);
  }
}

TEST_F(HTTPDownloaderTest, RedirectFollowsLocationNotContentLocation) {
  // The answer carries both Location and Content-Location; the event shows the Location target is
  // the one followed.
  downloader_.Download(testsupport::FaultURL("contentlocation/ok/10"), Target());
  EXPECT_EQ(ReadFile(Target()), Pattern(0, 10));
  ASSERT_GE(events_.size(), 2u);
  EXPECT_EQ(events_[1], (Event{TDownloadStatus::Redirecionado, testsupport::FaultURL("ok/10")}));
}

TEST_F(HTTPDownloaderTest, SizeLimitCutsTheAnswerOffWhileItArrives) {
  // 20 << 20 = 20971520 bytes, so size / 4 below is 5242880.
  const std::int64_t size = 20 << 20;
  WriteFile(Target(), "before");
  // The limit is set before the download and applies while the body arrives.
  downloader_.SizeLimit = 65536;
  const EDownloadFailed error = ExpectFailure(testsupport::FaultURL("ok/" + std::to_string(size)), Target());
  // The message names the limit value.
  EXPECT_NE(error.Message().find("limite de 65536 bytes"), std::string::npos) << error.Message();
  EXPECT_EQ(events_.back().first, TDownloadStatus::Erro);
  // Stopping early shows the limit is checked as bytes arrive, not after the whole answer.
  EXPECT_LT(downloader_.CurrentBytes(), size / 4) << "the whole answer was read before it was refused";
  EXPECT_EQ(ReadFile(Target()), "before");
  EXPECT_EQ(FolderContent(), std::vector<std::string>{"target.bin"});
  // Up to the limit itself is taken, in memory as on disk.
  downloader_.SizeLimit = 1000;
  // A body of exactly SizeLimit bytes is accepted and one more byte is refused, so the limit is
  // inclusive.
  EXPECT_EQ(downloader_.DownloadToString(testsupport::FaultURL("ok/1000")), Pattern(0, 1000));
  EXPECT_THROW(downloader_.DownloadToString(testsupport::FaultURL("ok/1001")), EDownloadFailed);
}

TEST_F(HTTPDownloaderTest, LowerCaseLengthHeaderLeavesMaxBytesUnknown) {
  // "content-length:" in lowercase is not matched, as with GetHeaderValue. The body is still saved
  // in full while MaxBytes stays -1.
  downloader_.Download(testsupport::FaultURL("lowerlength/700"), Target());
  EXPECT_EQ(ReadFile(Target()), Pattern(0, 700));
  EXPECT_EQ(downloader_.MaxBytes(), -1);
}

TEST_F(HTTPDownloaderTest, NonNumericLengthRaisesAConversionError) {
  // The conversion error escapes unwrapped rather than as EDownloadFailed, and no file or
  // temporary file is left.
  EXPECT_THROW(downloader_.Download(testsupport::FaultURL("badlength"), Target()), EConvertError);
  EXPECT_EQ(FolderContent(), std::vector<std::string>{});
}

TEST_F(HTTPDownloaderTest, ErrorAnswersFailAtOnceAndLeaveTheTargetAlone) {
  struct Case {
    const char* path;
    std::string message;
  };
  // Each answer fails on its first attempt with no retry. The server takes the decoded path
  // segment as the reason phrase, and 204 counts as a failure too.
  const Case cases[] = {
      {"status/404/Not%20Found", "404 Not Found"},
      {"status/500/Internal%20Server%20Error", "500 Internal Server Error"},
      {"status/204/No%20Content", "204 No Content"},
      {"status/403", "403 "},  // no reason phrase
  };
  // Written once before the loop, so every case must leave it untouched.
  WriteFile(Utf8Path(Target()), "keep me");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    events_.clear();
    const EDownloadFailed error = ExpectFailure(testsupport::FaultURL(c.path), Target());
    EXPECT_EQ(error.Message(), c.message);
    EXPECT_EQ(error.Status(), TDownloadStatus::Erro);
    EXPECT_EQ(events_, (std::vector<Event>{{TDownloadStatus::Iniciado, "1"}, {TDownloadStatus::Erro, c.message}}));
    EXPECT_EQ(ReadFile(Utf8Path(Target())), "keep me");
  }
  EXPECT_EQ(FolderContent(), std::vector<std::string>{"target.bin"});
}

TEST_F(HTTPDownloaderTest, AuthenticationChallengeRaisesOnlyAutenticacaoRequerida) {
  struct Case {
    const char* path;
    std::string challenge;
    std::string message;
    int code;
  };
  // The Autenticacao_Requerida event carries the challenge header value, while the exception
  // carries the status line and the code.
  const Case cases[] = {
      {"auth401", "Basic realm=\"kiv test\"", "401 Unauthorized", 401},
      {"auth407", "Basic realm=\"kiv proxy\"", "407 Proxy Authentication Required", 407},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    events_.clear();
    const EDownloadFailed error = ExpectFailure(testsupport::FaultURL(c.path), Target());
    EXPECT_EQ(error.Message(), c.message);
    EXPECT_EQ(error.Status(), TDownloadStatus::Autenticacao_Requerida);
    EXPECT_EQ(error.ResultCode(), c.code);
    EXPECT_EQ(events_, (std::vector<Event>{{TDownloadStatus::Iniciado, "1"},
                                           {TDownloadStatus::Autenticacao_Requerida, c.challenge}}));
  }
  // Authentication failures leave neither the target nor a temporary file.
  EXPECT_EQ(FolderContent(), std::vector<std::string>{});
}

TEST_F(HTTPDownloaderTest, NoAnswerGives500AndTheSocketError) {
  // The three cases are a missing status line, a connection closed without an answer, and a
  // refused connection on port 1. Each has no HTTP status, so 500 stands in the message.
  const std::string cases[] = {testsupport::FaultURL("nostatus"), testsupport::FaultURL("noanswer"), "http://127.0.0.1:1/unreachable"};
  for (const std::string& url : cases) {
    SCOPED_TRACE(url);
    events_.clear();
    const EDownloadFailed error = ExpectFailure(url, Target());
    EXPECT_EQ(error.Message().rfind("500  ", 0), 0u) << error.Message();
    EXPECT_GT(error.Message().size(), 5u) << "the socket error's description is missing";
    EXPECT_EQ(error.ResultCode(), 500);
    EXPECT_EQ(events_,
              (std::vector<Event>{{TDownloadStatus::Iniciado, "1"}, {TDownloadStatus::Erro, error.Message()}}));
  }
}

TEST_F(HTTPDownloaderTest, OnlyHTTPIsFetched) {
  const std::string local = PathUtf8(dir_ / "secret.txt");
  WriteFile(Utf8Path(local), "local data");
  const EDownloadFailed error = ExpectFailure("file://" + local, Target());
  EXPECT_EQ(error.Message().rfind("500  ", 0), 0u) << error.Message();
  EXPECT_FALSE(fs::exists(Utf8Path(Target())));
}

TEST_F(HTTPDownloaderTest, ProxyPortThatIsNotANumberFailsWithoutARequest) {
  // The fields are host, port, user and password, in the order the other tests use.
  downloader_.Proxy = {"127.0.0.1", "80a", "", ""};
  const EDownloadFailed error = ExpectFailure(testsupport::FaultURL("ok/10"), Target());
  // The port is checked before any request is made, and the message quotes the bad value.
  EXPECT_EQ(error.Message(), "500  Porta de proxy inválida \"80a\"");
  EXPECT_FALSE(fs::exists(Utf8Path(Target())));
}

TEST_F(HTTPDownloaderTest, StalledTransferEndsAsASocketErrorAndIsResumed) {
  // With one second without progress, the transfer ends as a socket error.
  downloader_.HTTPSender().StallTimeoutSeconds = 1;
  downloader_.Download(testsupport::FaultURL("stall/60000/20000"), Target());
  EXPECT_EQ(ReadFile(Target()), Pattern(0, 60000));
  // The stall after 20000 bytes is handled like a cut: Parcial, then resumed to the full 60000.
  EXPECT_EQ(events_[1], (Event{TDownloadStatus::Parcial, "20000"}));
  EXPECT_EQ(events_.back(), (Event{TDownloadStatus::Concluido, "60000"}));

  events_.clear();
  const EDownloadFailed error = ExpectFailure(testsupport::FaultURL("stallheaders"), Target("never.bin"));
  EXPECT_EQ(error.Message().rfind("500  ", 0), 0u) << error.Message();
  // A stall before any header gives no partial body and is not retried.
  EXPECT_EQ(downloader_.Attempts(), 1);
}

TEST_F(HTTPDownloaderTest, TrickledBodyEndsAsAStallWhileASlowLinkPasses) {
  // The client is driven directly here, with OnBody collecting the bytes.
  THTTPClient& http = downloader_.HTTPSender();
  http.StallTimeoutSeconds = 2;
  std::string body;
  http.OnBody = [&](const char* data, std::size_t size) { body.append(data, size); };

  // 2 bytes a second would take 8 minutes for this body (the server gives up after 60 s).
  const auto start = std::chrono::steady_clock::now();
  // At 2 bytes a second, 1000 bytes would take 500 s. The 30 s bound shows the transfer was ended
  // as a stall even though bytes kept arriving.
  EXPECT_FALSE(http.HTTPMethod("GET", testsupport::FaultURL("trickle/1000/2")));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  EXPECT_NE(http.SocketErrorCode(), 0);
  // Some bytes got through before the cut, but never the whole body.
  EXPECT_LT(body.size(), 1000u);

  // 500 bytes a second, over twice the stall period: slow but moving.
  body.clear();
  // 2500 bytes at 500 a second take about 5 s, longer than the 2 s period; steady progress keeps
  // it alive.
  EXPECT_TRUE(http.HTTPMethod("GET", testsupport::FaultURL("trickle/2500/500"))) << http.SocketErrorDescription();
  EXPECT_EQ(body, Pattern(0, 2500));
}

TEST_F(HTTPDownloaderTest, FileSystemErrorPassesThroughAndRemovesTheTemporaryFile) {
  // "file" is a regular file, so a folder of that name cannot be created for the target.
  WriteFile(dir_ / "file", "not a folder");
  const std::string target = PathUtf8(dir_ / "file" / "target.bin");
  // The OS error escapes unwrapped, and only "file" remains, so no temporary file was left.
  EXPECT_THROW(downloader_.Download(testsupport::FaultURL("ok/1000"), target), EOSError);
  EXPECT_EQ(FolderContent(), std::vector<std::string>{"file"});
}

TEST_F(HTTPDownloaderTest, FailureInAnEventHandlerRemovesTheTemporaryFile) {
  downloader_.OnStatus = [](TDownloadStatus status, const std::string&) {
    // Throwing on Parcial aborts a resumable cut download partway through.
    if (status == TDownloadStatus::Parcial) throw Exception("stop");
  };
  EXPECT_THROW(downloader_.Download(testsupport::FaultURL("cut/10000/5000"), Target()), Exception);
  // The handler's exception propagates out of Download, and the temporary file written before the
  // cut is removed.
  EXPECT_EQ(FolderContent(), std::vector<std::string>{});
}

// nginx and tinyproxy.
class HTTPDownloaderServerTest : public HTTPDownloaderTest {
 protected:
  void SetUp() override {
    // The base SetUp runs first so event and pause recording is in place. A fatal ASSERT here
    // skips the test body.
    HTTPDownloaderTest::SetUp();
    ASSERT_TRUE(served_.Available()) << "test servers not running: scripts/servers.sh start and source its env file";
    folder_ = served_.Name();
    www_ = Utf8Path(served_.Path());
    // A 300000-byte file in the served folder, the same bytes as the fault server's pattern, so
    // Pattern checks apply to nginx downloads too.
    WriteFile(www_ / "file.bin", Pattern(0, 300000));
  }
  // The path relative to the server root, without a leading slash, as NginxURL and the HTTPS URLs
  // expect.
  std::string Path() const { return folder_ + "/file.bin"; }

  testsupport::TServedFolder served_{"dl"};
  std::string folder_;
  fs::path www_;
};

TEST_F(HTTPDownloaderServerTest, ProxyWithBasicAuthentication) {
  downloader_.Proxy = {"127.0.0.1", ServerEnv("KIV_PROXY_PORT"), ServerEnv("KIV_PROXY_USER"), ServerEnv("KIV_PROXY_PASSWORD")};
  downloader_.Download(NginxURL(Path()), Target());
  EXPECT_EQ(ReadFile(Target()), Pattern(0, 300000));
  EXPECT_EQ(events_.back(), (Event{TDownloadStatus::Concluido, "300000"}));
  EXPECT_EQ(downloader_.MaxBytes(), 300000);

  // The proxy settings stay for later downloads of the same object.
  downloader_.Download(NginxURL(Path()), Target("again.bin"));
  EXPECT_EQ(ReadFile(Target("again.bin")), Pattern(0, 300000));
}

TEST_F(HTTPDownloaderServerTest, ProxyRefusesWrongOrMissingCredentials) {
  // The cases are the right user with a wrong password, and no user with no password.
  const std::string users[] = {ServerEnv("KIV_PROXY_USER"), ""};
  for (const std::string& user : users) {
    SCOPED_TRACE("user '" + user + "'");
    events_.clear();
    downloader_.Proxy = {"127.0.0.1", ServerEnv("KIV_PROXY_PORT"), user, user.empty() ? "" : "wrong password"};
    const EDownloadFailed error = ExpectFailure(NginxURL(Path()), Target());
    EXPECT_EQ(error.Status(), TDownloadStatus::Autenticacao_Requerida);
    // Either code is accepted; both map to Autenticacao_Requerida.
    EXPECT_TRUE(error.ResultCode() == 407 || error.ResultCode() == 401) << error.Message();
    ASSERT_EQ(events_.size(), 2u);
    EXPECT_EQ(events_[1].first, TDownloadStatus::Autenticacao_Requerida);
    EXPECT_NE(events_[1].second.find("Basic"), std::string::npos) << events_[1].second;
    EXPECT_FALSE(fs::exists(Utf8Path(Target())));
  }
}

TEST_F(HTTPDownloaderServerTest, HTTPSThroughTheProxyTunnel) {
  const std::string url = "https://localhost:" + ServerEnv("KIV_HTTPS_PORT") + "/" + Path();
  // ca stays alive for the whole test, since CABundle is set from it.
  const testsupport::TTrustedTestCA ca(ServerEnv("KIV_TEST_CA"));
  downloader_.HTTPSender().CABundle = ca.CABundle();
  downloader_.Proxy = {"127.0.0.1", ServerEnv("KIV_PROXY_PORT"), ServerEnv("KIV_PROXY_USER"), ServerEnv("KIV_PROXY_PASSWORD")};
  downloader_.Download(url, Target());
  EXPECT_EQ(ReadFile(Target()), Pattern(0, 300000));
  // Through a CONNECT tunnel the proxy also answers, so this checks that the size comes from the
  // server.
  EXPECT_EQ(downloader_.MaxBytes(), 300000);  // the server's answer, not the proxy's
  // The tunnel carries HTTP/2 where TLS can negotiate it.
  EXPECT_EQ(downloader_.HTTPSender().HTTPVersion(), testsupport::TTrustedTestCA::TLSNegotiatesHTTP2() ? 20 : 11);

  // The proxy refuses the tunnel: its challenge is reported (tinyproxy answers CONNECT with 401).
  events_.clear();
  // Only the password changes; host, port and user stay as set above.
  downloader_.Proxy.Password = "wrong password";
  const EDownloadFailed error = ExpectFailure(url, Target("refused.bin"));
  EXPECT_EQ(error.Status(), TDownloadStatus::Autenticacao_Requerida) << error.Message();
  EXPECT_EQ(events_.back(), (Event{TDownloadStatus::Autenticacao_Requerida, "Basic realm=\"Tinyproxy\""}));
}

// The worker threads' downloaders are set up with the proxy of the one they
// are made from: with its wrong password the proxy refuses them as well.
TEST_F(HTTPDownloaderServerTest, ParallelTransfersGoThroughTheSameProxy) {
  for (const bool wrongPassword : {false, true}) {
    SCOPED_TRACE(wrongPassword ? "wrong password" : "right password");
    downloader_.Proxy = {"127.0.0.1", ServerEnv("KIV_PROXY_PORT"), ServerEnv("KIV_PROXY_USER"),
                         wrongPassword ? "wrong password" : ServerEnv("KIV_PROXY_PASSWORD")};
    const std::string target = Target(wrongPassword ? "refused.bin" : "parallel.bin");
    // One transfer: URL, target and the digest the file must match.
    TParallelDownloads transfers(downloader_, {{NginxURL(Path()), target, SHA1OfBuffer(Pattern(0, 300000))}}, 0);
    const TDownloadOutcome& outcome = transfers.Wait(0);
    // With the right password the digest matches; with the wrong one there is an error instead.
    EXPECT_EQ(outcome.Matched, !wrongPassword);
    EXPECT_EQ(static_cast<bool>(outcome.Error), wrongPassword);
    const bool refused = std::any_of(outcome.Events.begin(), outcome.Events.end(), [](const Event& event) {
      return event.first == TDownloadStatus::Autenticacao_Requerida;
    });
    EXPECT_EQ(refused, wrongPassword);
    // A refused transfer leaves no file at its target.
    EXPECT_EQ(fs::exists(Utf8Path(target)), !wrongPassword);
  }
}

TEST_F(HTTPDownloaderServerTest, PortWithoutHostGoesDirect) {
  // A port with an empty host is ignored. Had port 1 been used, the connection would be refused
  // and the download would fail.
  downloader_.Proxy = {"", "1", "someone", ""};  // nothing listens on port 1
  downloader_.Download(NginxURL(Path()), Target());
  EXPECT_EQ(ReadFile(Target()), Pattern(0, 300000));
}

// On Windows the test CA is trusted through the certificate store only: the
// client names no CA file, as in the shipped launcher.
TEST_F(HTTPDownloaderServerTest, HTTPSIsVerified) {
  const std::string trusted = "https://localhost:" + ServerEnv("KIV_HTTPS_PORT") + "/" + Path();
  const std::string untrusted = "https://localhost:" + ServerEnv("KIV_HTTPS_UNTRUSTED_PORT") + "/" + Path();

  const bool verifies = testsupport::TTrustedTestCA::TLSVerifiesAgainstStore();
  // The system store does not know the test CA.
  if (verifies) {
    EXPECT_EQ(ExpectFailure(trusted, Target()).Message().rfind("500  ", 0), 0u);
  }

  auto ca = std::make_unique<testsupport::TTrustedTestCA>(ServerEnv("KIV_TEST_CA"));
  downloader_.HTTPSender().CABundle = ca->CABundle();
  downloader_.Download(trusted, Target());
  EXPECT_EQ(ReadFile(Target()), Pattern(0, 300000));

  // A redirect from plain HTTP to HTTPS is followed.
  std::string escaped;
  for (char c : trusted) escaped += c == '/' ? std::string("%2F") : c == ':' ? std::string("%3A") : std::string(1, c);
  downloader_.Download(testsupport::FaultURL("redirectto/" + escaped), Target("second.bin"));
  EXPECT_EQ(ReadFile(Target("second.bin")), Pattern(0, 300000));

  // Back to the system store only.
  downloader_.HTTPSender().CABundle.clear();
  ca.reset();
  if (!verifies) GTEST_SKIP() << "Wine's Schannel accepts any certificate: the refusals are shown natively";

  // The untrusted port's certificate fails under the system store, and no file is created.
  const EDownloadFailed error = ExpectFailure(untrusted, Target("untrusted.bin"));
  EXPECT_EQ(error.Message().rfind("500  ", 0), 0u) << error.Message();
  EXPECT_FALSE(fs::exists(Utf8Path(Target("untrusted.bin"))));
  // With the test CA gone, the trusted port is refused again.
  EXPECT_EQ(ExpectFailure(trusted, Target("third.bin")).Message().rfind("500  ", 0), 0u);
}

// Windows verifies against its certificate store: no CA file reaches Schannel,
// and libcurl carries no path of the build machine to fall back on (on
// Windows such a path names a file any local user may create). Elsewhere the
// system's bundle that libcurl was built with stays in use.
TEST(HTTPClientTrust, DefaultCAFile) {
  THTTPClient client;
  // The unique_ptr's deleter frees the probe handle even when an ASSERT returns early.
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> probe(curl_easy_init(), &curl_easy_cleanup);
  ASSERT_NE(probe, nullptr);
  char* builtInFile = nullptr;
  char* builtInPath = nullptr;
  // A fresh handle reports libcurl's built-in CA file and path, which serve as the reference
  // defaults.
  curl_easy_getinfo(probe.get(), CURLINFO_CAINFO, &builtInFile);
  curl_easy_getinfo(probe.get(), CURLINFO_CAPATH, &builtInPath);
#ifdef _WIN32
  EXPECT_EQ(builtInFile, nullptr) << builtInFile;
  EXPECT_EQ(builtInPath, nullptr) << builtInPath;
  // On Windows the expected default is the empty string, meaning no CA file is named.
  const std::string systemDefault;
#else
  ASSERT_NE(builtInFile, nullptr);
  const std::string systemDefault = builtInFile;
#endif
  // With CABundle empty, the client falls back to the built-in default; setting it overrides that,
  // and clearing it restores the default.
  EXPECT_EQ(client.EffectiveCAFile(), systemDefault);
  client.CABundle = "ca.pem";
  EXPECT_EQ(client.EffectiveCAFile(), "ca.pem");
  client.CABundle.clear();
  EXPECT_EQ(client.EffectiveCAFile(), systemDefault);
}

}  // namespace
}  // namespace kiv
