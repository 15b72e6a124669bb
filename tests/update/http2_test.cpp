// HTTP/2 against the test nginx's TLS server (scripts/servers.sh: "ssl
// http2", and a log naming each request's protocol and connection): a
// download speaks HTTP/2 where the server offers it over TLS and HTTP/1.1
// over plain HTTP; a batch of parallel downloads, and the files of a
// synchronisation, travel as streams of one connection.

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "net/httpmultiplexer.h"
#include "platform/filewalk.h"
#include "platform/fspath.h"
#include "platform/oserror.h"
#include "platform/sha1.h"
#include "proxy/proxyconfig.h"
#include "publisher.h"
#include "support/testsupport.h"
#include "tlsserved.h"
#include "update/filesynchronizer.h"
#include "update/httpdownloader.h"
#include "update/paralleldownloads.h"

namespace kiv {
namespace {

namespace fs = std::filesystem;
using testsupport::ServerEnv;
using testsupport::ReadFile;
using testsupport::WriteFile;

struct TLogLine {
  std::string Protocol;    // "HTTP/2.0", "HTTP/1.1"
  std::string Connection;  // nginx's serial number of the connection
  std::string Request;
};

// The TLS server's log lines whose request names `folder`, once `count` of them are there.
std::vector<TLogLine> TLSLog(const std::string& folder, std::size_t count) {
  std::vector<TLogLine> lines;
  for (const std::string& line : TLSLogLinesWith("/" + folder + "/", count)) {
    const std::size_t first = line.find(' ');
    const std::size_t second = line.find(' ', first + 1);
    lines.push_back({line.substr(0, first), line.substr(first + 1, second - first - 1), line.substr(second + 1)});
  }
  return lines;
}

class HTTP2Test : public TLSServedTest {
 protected:
  HTTP2Test() : TLSServedTest("h2") {}
  std::string HTTP(const std::string& name) const { return served_.URL() + "/" + name; }
};

// The status texts and header fields read the same over both protocols.
// HTTP/1.1 is the fallback over plain HTTP and with a TLS server that offers
// no HTTP/2 (the untrusted one, whose CA is trusted here for the purpose).
TEST_F(HTTP2Test, DownloadSpeaksHTTP2WhereTheTLSServerOffersIt) {
  WriteFile(www_, "file.bin", std::string(100000, 'k'));
  const testsupport::TTrustedTestCA rogue(ServerEnv("KIV_RUN") + "/tls/rogue.pem");
  const int kTLSVersion = testsupport::TTrustedTestCA::TLSNegotiatesHTTP2() ? 20 : 11;
  struct Case {
    const char* name;
    std::string base;
    bool rogueCA;  // the server's certificate comes from the other test CA
    int version;
  };
  const Case cases[] = {
      {"TLS with h2", "https://localhost:" + ServerEnv("KIV_HTTPS_PORT"), false, kTLSVersion},
      {"TLS without h2", "https://localhost:" + ServerEnv("KIV_HTTPS_UNTRUSTED_PORT"), true, 11},
      {"plain HTTP", "http://127.0.0.1:" + ServerEnv("KIV_HTTP_PORT"), false, 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Natively the client names one CA file: the one of the server asked.
    if (!ca_.CABundle().empty()) {
      downloader_.HTTPSender().CABundle = c.rogueCA ? rogue.CABundle() : ca_.CABundle();
    }
    const std::string folder = c.base + "/" + served_.Name() + "/";
    downloader_.Download(folder + "file.bin", Target("file.bin"));
    EXPECT_EQ(ReadFile(Target("file.bin")), std::string(100000, 'k'));
    EXPECT_EQ(downloader_.HTTPSender().HTTPVersion(), c.version);
    EXPECT_EQ(downloader_.HTTPSender().ResultString(), "OK");
    EXPECT_EQ(downloader_.MaxBytes(), 100000);  // "Content-Length" in its usual spelling
    EXPECT_FALSE(downloader_.GetHeaderField("ETag").empty());
    try {
      downloader_.Download(folder + "missing.bin", Target("missing.bin"));
      ADD_FAILURE() << "no error for a missing file";
    } catch (const EDownloadFailed& error) {
      EXPECT_EQ(error.Message(), "404 Not Found");
    }
  }
}

// The libcurl this program is built with speaks HTTP/2 (on Windows the
// cross-built one with nghttp2): shown against nginx's HTTP/2 without TLS,
// where no ALPN is needed.
TEST_F(HTTP2Test, LibcurlSpeaksHTTP2) {
  const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
  ASSERT_NE(info, nullptr);
  EXPECT_NE(info->features & CURL_VERSION_HTTP2, 0);
  WriteFile(www_, "h2c.txt", "over HTTP/2");
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
  ASSERT_NE(curl, nullptr);
  std::string body;
  const std::string url = "http://127.0.0.1:" + ServerEnv("KIV_H2C_PORT") + "/" + served_.Name() + "/h2c.txt";
  curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_PROXY, "");
  curl_easy_setopt(curl.get(), CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2_PRIOR_KNOWLEDGE));
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &body);
  curl_easy_setopt(
      curl.get(), CURLOPT_WRITEFUNCTION, +[](char* data, std::size_t size, std::size_t count, void* user) {
        static_cast<std::string*>(user)->append(data, size * count);
        return size * count;
      });
  ASSERT_EQ(curl_easy_perform(curl.get()), CURLE_OK);
  long version = 0;
  curl_easy_getinfo(curl.get(), CURLINFO_HTTP_VERSION, &version);
  EXPECT_EQ(version, static_cast<long>(CURL_HTTP_VERSION_2_0));
  EXPECT_EQ(body, "over HTTP/2");
}

// The protocol the TLS server is spoken to in, as its log names it, and the
// connections a batch may use: one (or two) with HTTP/2, one per thread without.
struct TTLSExpectation {
  std::string Protocol;
  std::size_t MaxConnections;
};
TTLSExpectation ExpectedTLS() {
  // A batch has more streams at once than one connection carries: the rest go on one more.
  constexpr std::size_t kConnections = (TParallelDownloads::kMaxStreams + THTTPMultiplexer::kStreamsPerConnection - 1) /
                                       THTTPMultiplexer::kStreamsPerConnection;
  if (testsupport::TTrustedTestCA::TLSNegotiatesHTTP2()) return {"HTTP/2.0", kConnections};
  return {"HTTP/1.1", TParallelDownloads::kMaxTransfers};
}

// Over HTTP/2 the batch grows past the four HTTP/1.1 connections and every
// request goes as a stream of one connection; over plain HTTP (and TLS
// without HTTP/2) it stays at four connections, the fallback.
TEST_F(HTTP2Test, ParallelDownloadsShareOneConnection) {
  const TTLSExpectation expected = ExpectedTLS();
  constexpr int kFiles = 120;
  std::vector<std::string> contents;
  for (int i = 0; i < kFiles; ++i) {
    contents.push_back(std::string(1000 + i * 37, static_cast<char>('a' + i % 26)));
    WriteFile(www_, "f" + std::to_string(i) + ".bin", contents.back());
  }
  for (const bool tls : {true, false}) {
    SCOPED_TRACE(tls ? "https" : "http");
    std::vector<TDownloadJob> jobs;
    for (int i = 0; i < kFiles; ++i) {
      const std::string name = "f" + std::to_string(i) + ".bin";
      jobs.push_back({tls ? HTTPS(name) : HTTP(name), Target((tls ? "s" : "p") + name), SHA1OfBuffer(contents[i])});
    }
    TParallelDownloads transfers(downloader_, std::move(jobs), 0);
    for (int i = 0; i < kFiles; ++i) {
      const TDownloadOutcome& outcome = transfers.Wait(static_cast<std::size_t>(i));
      EXPECT_TRUE(outcome.Matched) << i;
      EXPECT_FALSE(outcome.Error) << i;
    }
    if (tls && expected.Protocol == "HTTP/2.0") {
      EXPECT_GT(transfers.Transfers(), TParallelDownloads::kMaxTransfers);
    } else {
      EXPECT_EQ(transfers.Transfers(), TParallelDownloads::kMaxTransfers);
    }
  }
  const std::vector<TLogLine> log = TLSLog(served_.Name(), kFiles);
  ASSERT_EQ(log.size(), static_cast<std::size_t>(kFiles));
  std::set<std::string> connections;
  for (const TLogLine& line : log) {
    EXPECT_EQ(line.Protocol, expected.Protocol) << line.Request;
    connections.insert(line.Connection);
  }
  EXPECT_GE(connections.size(), 1u);
  EXPECT_LE(connections.size(), expected.MaxConnections);
}

// Bodies larger than what the multiplexer queues for one transfer, taken
// slowly on their clients' threads while they arrive as streams of one
// connection: each client gets its own body whole and in order, on its own
// thread, while the others go on.
TEST_F(HTTP2Test, SlowReceiversGetTheirBodiesWholeOnTheirOwnThreads) {
  constexpr int kClients = 4;
  constexpr std::size_t kSize = THTTPMultiplexer::kQueuedBodyBytes * 6 + 12345;
  std::vector<std::string> contents;
  for (int i = 0; i < kClients; ++i) {
    std::string text(kSize, '\0');
    for (std::size_t j = 0; j < kSize; ++j) text[j] = static_cast<char>((j * 131 + j / 7 + i) & 0xff);
    contents.push_back(text);
    WriteFile(www_, "big" + std::to_string(i) + ".bin", text);
  }
  THTTPMultiplexer multiplexer;
  std::vector<std::string> bodies(kClients);
  std::vector<char> ownThread(kClients, 1);  // not vector<bool>: each thread writes its own element
  std::vector<char> done(kClients, 0);
  std::vector<std::thread> threads;
  for (int i = 0; i < kClients; ++i) {
    threads.emplace_back([&, i] {
      THTTPClient client;
      client.CABundle = ca_.CABundle();
      client.Multiplexer = &multiplexer;
      const auto self = std::this_thread::get_id();
      client.OnBody = [&, i, self](const char* data, std::size_t size) {
        if (std::this_thread::get_id() != self) ownThread[i] = 0;
        bodies[i].append(data, size);
        if (i == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));  // one slow disk
      };
      done[i] = client.HTTPMethod("GET", HTTPS("big" + std::to_string(i) + ".bin")) && client.ResultCode() == 200;
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int i = 0; i < kClients; ++i) {
    EXPECT_TRUE(done[i]) << i;
    EXPECT_TRUE(ownThread[i]) << i;
    EXPECT_TRUE(bodies[i] == contents[i]) << i << ": " << bodies[i].size() << " bytes";
  }
}

// A transfer that its client stops while its body arrives (past the size
// limit, or a notification that raises) ends with that client's error; the
// multiplexer's other transfers, and the next request, go on.
TEST_F(HTTP2Test, TransferStoppedByItsClientEndsAloneWithItsError) {
  const std::string big(THTTPMultiplexer::kQueuedBodyBytes * 8, 'b');
  WriteFile(www_, "big.bin", big);
  WriteFile(www_, "small.bin", "small");
  struct Case {
    const char* name;
    std::int64_t sizeLimit;
    bool raise;
    const char* message;  // part of the error
  };
  const Case cases[] = {
      {"past the size limit", 100000, false, "limite de 100000 bytes"},
      {"a notification raises", 0, true, "disk full"},
  };
  THTTPMultiplexer multiplexer;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    THTTPDownloader other;
    other.HTTPSender().CABundle = ca_.CABundle();
    other.HTTPSender().Multiplexer = &multiplexer;
    std::thread beside([&] { other.Download(HTTPS("big.bin"), Target("beside.bin")); });
    downloader_.HTTPSender().Multiplexer = &multiplexer;
    downloader_.SizeLimit = c.sizeLimit;
    downloader_.OnProgress = [&](const std::string&, std::int64_t current, std::int64_t) {
      if (c.raise && current > 200000) throw EOSError("disk full", 28);
    };
    try {
      downloader_.Download(HTTPS("big.bin"), Target("stopped.bin"));
      ADD_FAILURE() << "no error";
    } catch (const Exception& error) {
      EXPECT_NE(error.Message().find(c.message), std::string::npos) << error.Message();
    }
    EXPECT_FALSE(fs::exists(Target("stopped.bin")));
    EXPECT_LT(downloader_.CurrentBytes(), static_cast<std::int64_t>(big.size()));
    beside.join();
    EXPECT_TRUE(ReadFile(Target("beside.bin")) == big);
    downloader_.SizeLimit = 0;
    downloader_.OnProgress = nullptr;
    downloader_.Download(HTTPS("small.bin"), Target("small.bin"));
    EXPECT_EQ(ReadFile(Target("small.bin")), "small");
  }
}

// A synchronisation over HTTPS: the list on the synchroniser's own
// connection, every file as a stream of one more.
TEST_F(HTTP2Test, SynchronisationFetchesTheFilesOverOneHTTP2Connection) {
  constexpr int kFiles = 60;
  for (int i = 0; i < kFiles; ++i)
    WriteFile(www_, "app/d" + std::to_string(i % 5) + "/f" + std::to_string(i) + ".txt",
              std::string(2000 + i, static_cast<char>('A' + i % 26)));
  TPublishOptions options;
  options.ReleaseDir = www_;
  options.Precompress = true;
  Publish(options);

  TFileSinchronizer sync;
  sync.FileRetryTimeoutMs = 300;
  sync.Downloader().HTTPSender().CABundle = ca_.CABundle();
  TProxyConfig proxy;
  const std::string localDir = JoinPath(local_.Utf8(), "client");
  sync.Synchronize("https://localhost:" + ServerEnv("KIV_HTTPS_PORT") + "/" + served_.Name(), {}, localDir, proxy, "");
  for (int i = 0; i < kFiles; ++i) {
    const std::string name = "app/d" + std::to_string(i % 5) + "/f" + std::to_string(i) + ".txt";
    EXPECT_EQ(ReadFile(localDir, name), std::string(2000 + i, static_cast<char>('A' + i % 26))) << name;
  }
  const TTLSExpectation expected = ExpectedTLS();
  const std::vector<TLogLine> log = TLSLog(served_.Name(), kFiles + 1);
  std::set<std::string> fileConnections;
  int files = 0;
  for (const TLogLine& line : log) {
    EXPECT_EQ(line.Protocol, expected.Protocol) << line.Request;
    if (line.Request.find("/app/") == std::string::npos) continue;
    ++files;
    fileConnections.insert(line.Connection);
    EXPECT_NE(line.Request.find("\"gzip\""), std::string::npos) << line.Request;  // the --precompress copy
  }
  EXPECT_EQ(files, kFiles);
  EXPECT_GE(fileConnections.size(), 1u);
  // Fewer files than one connection carries streams: one connection with HTTP/2.
  EXPECT_LE(fileConnections.size(), expected.Protocol == "HTTP/2.0" ? 1u : expected.MaxConnections);
}

}  // namespace
}  // namespace kiv
