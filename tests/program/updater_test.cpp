// The update pass behind the splash window, against the test nginx and the
// headless GUI backend: dialogs are answered from a script.
#include "update/updater.h"

#include <gtest/gtest.h>

#include <chrono>

#include "core/catalogue.h"
#include "core/logfile.h"
#include "core/resources.h"
#include "gui/headless/headless.h"
#include "programfixture.h"
#include "support/immutablefile.h"
#include "proxy/proxyformunit.h"
#include "update/updaterformunit.h"

namespace kiv {
namespace {

// Each test gets the ProgramTest seams under its own temporary root and a reset headless backend;
// configuration starts with the two ignore patterns, and each test sets BaseURL on it before
// calling MakeUpdater.
class UpdaterTest : public ProgramTest {
 protected:
  UpdaterTest() : ProgramTest("updater") {}
  void SetUp() override {
    ProgramTest::SetUp();
    // These patterns are what keep app/conf/settings.properties and client.log in the first test,
    // while obsolete.txt, which matches neither, is deleted.
    configuration.IgnoreFiles = {"app/conf/*", "*.log"};
  }

  // An updater whose waits are recorded instead of slept.
  std::unique_ptr<TUpdater> MakeUpdater(const std::string& appDir) {
    auto updater = std::make_unique<TUpdater>(configuration, "", appDir);
    // Waits asked of the updater land in pauses, so tests can check for the single 1000 ms wait
    // after a finished or skipped update and for none after giving up; the downloader's own waits
    // are dropped so its retries cost no time.
    updater->Pause = [this](unsigned ms) { pauses.push_back(ms); };
    updater->Synchronizer().Downloader().Pause = [](unsigned) {};
    return updater;
  }

  // The client changes on the server after publishing (to `served`), and the
  // local folder holds an older one: the download is refused.
  void ServeAClientOtherThanPublished(TRelease& release, const TTempFolder& local, const std::string& served) {
    release.Add("app/kiv.exe", "published");
    release.Publish();
    // Overwriting after Publish leaves the list describing "published" while the server hands out
    // other bytes, and the local "old" copy differs from both, so a download is attempted and its
    // check fails.
    release.Add("app/kiv.exe", served);
    WriteFile(local.Path() / "app/kiv.exe", "old");
    configuration.BaseURL = release.BaseURL();
  }

  // Path of the proxy properties file that TProxyConfig keeps in a client folder; tests look at it
  // to see whether an update removed it, kept it or wrote it.
  static std::filesystem::path ProxyFile(const TTempFolder& folder) {
    return Utf8Path(TProxyConfig::FilePath(folder.Utf8()));
  }

  TLauncherConfiguration configuration;
  std::vector<unsigned> pauses;
};

// A full successful pass: the client is replaced, a.dll is added, the unlisted obsolete.txt is
// removed, and the files under the ignore patterns stay.
TEST_F(UpdaterTest, BringsTheFolderInStepAndClosesTheSplash) {
  TRelease release("updater-step");
  KIV_REQUIRE_SERVERS(release);
  release.Add("app/kiv.exe", "new client");
  release.Add("app/lib/a.dll", "library");
  release.Publish();
  TTempFolder local("updater-step");
  WriteFile(local.Path() / "app/kiv.exe", "old client");
  WriteFile(local.Path() / "obsolete.txt", "gone after the update");
  WriteFile(local.Path() / "app/conf/settings.properties", "kept: ignored pattern");
  WriteFile(local.Path() / "client.log", "kept: ignored pattern");
  configuration.BaseURL = release.BaseURL();

  auto updater = MakeUpdater(local.Utf8());
  std::vector<std::string> statuses;
  updater->Run();

  EXPECT_FALSE(updater->Aborted());
  EXPECT_EQ(ReadFile(local.Path() / "app/kiv.exe"), "new client");
  EXPECT_EQ(ReadFile(local.Path() / "app/lib/a.dll"), "library");
  EXPECT_FALSE(std::filesystem::exists(local.Path() / "obsolete.txt"));
  EXPECT_TRUE(std::filesystem::exists(local.Path() / "app/conf/settings.properties"));
  EXPECT_TRUE(std::filesystem::exists(local.Path() / "client.log"));
  EXPECT_FALSE(std::filesystem::exists(ProxyFile(local)));
  EXPECT_EQ(pauses, std::vector<unsigned>{1000});
  EXPECT_TRUE(headless::ShownDialogs().empty());
  EXPECT_EQ(UpdaterForm, nullptr) << "the splash is freed when Run returns";
  EXPECT_GT(headless::ProcessMessagesCount(), 0u);
  EXPECT_TRUE(headless::Errors().empty());

  // A second pass on the same object shows a new splash and finds nothing to do.
  WriteFile(local.Path() / "app/kiv.exe", "changed again locally");
  // The assertion after this second Run shows that the same object puts the locally changed client
  // back to the published bytes.
  updater->Run();
  EXPECT_FALSE(updater->Aborted());
  EXPECT_EQ(ReadFile(local.Path() / "app/kiv.exe"), "new client");
}

TEST_F(UpdaterTest, ProgressShowsTheStatusAndKeepsTheLabelForEmptyTexts) {
  TTempFolder local("updater-progress");
  auto updater = MakeUpdater(local.Utf8());
  // No server is needed here: UpdateProgress is driven directly against a created splash form.
  auto form = CreateForm<TUpdaterForm>();
  // Reports far apart: each is painted at once.
  std::chrono::steady_clock::time_point now{};
  // Every clock reading moves one second on, so each report is far enough from the last to be
  // painted at once.
  updater->Pacer().Clock = [&] { return now += std::chrono::seconds(1); };
  updater->UpdateProgress(nullptr, "Baixando arquivos de versão...", 1);
  // The label shows the "v1.0 Atualizando..." prefix followed by the status text.
  EXPECT_EQ(form->LoadingProgressLabel.Caption(), "v1.0 Atualizando...Baixando arquivos de versão...");
  EXPECT_EQ(form->LoadingProgressBar.Position(), 1);
  // An empty text moves the bar to 40 but leaves the previous caption in place.
  updater->UpdateProgress(nullptr, "", 40);
  EXPECT_EQ(form->LoadingProgressLabel.Caption(), "v1.0 Atualizando...Baixando arquivos de versão...");
  EXPECT_EQ(form->LoadingProgressBar.Position(), 40);
}

TEST_F(UpdaterTest, TenThousandReportsRepaintTheSplashAtAHumanRateAndEndOnTheLast) {
  TTempFolder local("updater-pace");
  auto updater = MakeUpdater(local.Utf8());
  auto form = CreateForm<TUpdaterForm>();
  form->Show();
  const std::size_t pumpsBefore = headless::ProcessMessagesCount();
  // A check of 5,000 files: two reports per file, 0.1 ms apart (one second in all).
  std::chrono::steady_clock::time_point now{};
  // At 100 µs per reading, 10,000 reports span about one second of fake time; at one repaint per
  // 40 ms that gives about 25 repaints, hence the bounds of 20 to 30 below.
  updater->Pacer().Clock = [&] { return now += std::chrono::microseconds(100); };
  for (int i = 0; i < 5000; ++i) {
    const std::string name = "app/file" + std::to_string(i) + ".bin";
    // i * 75 / 5000 keeps the bar between 0 and 74 during the check (i = 4999 gives 74), leaving
    // the final report to take it to 100.
    updater->UpdateProgress(nullptr, "Checando hash: " + name, i * 75 / 5000);
    updater->UpdateProgress(nullptr, "Arquivo Inalterado: " + name, i * 75 / 5000);
  }
  // This last report has an empty text, so the caption expected afterwards is still the last
  // file's status.
  updater->UpdateProgress(nullptr, "", 100);
  // What a window would redraw: one label text and one bar position every 40 ms.
  const std::size_t texts = headless::PeerChanges(form->LoadingProgressLabel, TChange::Text);
  const std::size_t positions = headless::PeerChanges(form->LoadingProgressBar, TChange::Position);
  EXPECT_LE(texts, 30u);
  EXPECT_LE(positions, 30u);
  EXPECT_GE(texts, 20u) << "the window kept painting while the reports came";
  EXPECT_LE(headless::ProcessMessagesCount() - pumpsBefore, 30u);
  EXPECT_GE(headless::ProcessMessagesCount() - pumpsBefore, 20u) << "the window kept answering";

  // ShowProgress paints what the pacer held back, so the splash ends on the last non-empty text
  // and on position 100.
  updater->ShowProgress();
  EXPECT_EQ(form->LoadingProgressLabel.Caption(), "v1.0 Atualizando...Arquivo Inalterado: app/file4999.bin");
  EXPECT_EQ(form->LoadingProgressBar.Position(), 100);
}

TEST_F(UpdaterTest, PacedSplashStillLogsEveryDownloadAndEndsOnTheLastText) {
  TRelease release("updater-pace-log");
  KIV_REQUIRE_SERVERS(release);
  // 200 files are published and the local folder lacks the first 50, so 50 downloads are expected.
  constexpr int kFiles = 200, kMissing = 50;
  for (int i = 0; i < kFiles; ++i) release.Add("app/f" + std::to_string(i) + ".txt", "file " + std::to_string(i));
  release.Publish();
  TTempFolder local("updater-pace-log");
  for (int i = kMissing; i < kFiles; ++i)
    WriteFile(local.Path() / ("app/f" + std::to_string(i) + ".txt"), "file " + std::to_string(i));
  configuration.BaseURL = release.BaseURL();
  const std::string logName = PathUtf8(local.Path() / "log" / "updates.log");
  TLogFile log(logName);

  auto updater = MakeUpdater(local.Utf8());
  updater->Log = &log;
  std::size_t readings = 0;
  std::chrono::steady_clock::time_point now{};
  // The counter shows how many times the pacer read its clock; each reading advances 1 ms of fake
  // time.
  updater->Pacer().Clock = [&] {
    ++readings;
    return now += std::chrono::milliseconds(1);
  };
  // Seen when the update is over, before the splash closes.
  std::string shownText;
  std::size_t texts = 0;
  // The wait is taken while the splash is still up, so this hook reads the caption and the count
  // of label repaints as they stand at the end of the update.
  updater->Pause = [&](unsigned) {
    ASSERT_NE(UpdaterForm, nullptr);
    shownText = UpdaterForm->LoadingProgressLabel.Caption();
    texts = headless::PeerChanges(UpdaterForm->LoadingProgressLabel, TChange::Text);
    EXPECT_EQ(UpdaterForm->LoadingProgressBar.Position(), 100);
  };
  updater->Run();

  EXPECT_FALSE(updater->Aborted());
  // More than 400 readings means at least two per file went through the pacer.
  EXPECT_GT(readings, std::size_t{kFiles * 2}) << "every report went through the pacer";
  // At 1 ms per reading, 40 readings cover 40 ms and allow about one repaint; for example, 600
  // readings allow at most 18 texts.
  EXPECT_LE(texts, readings / 40 + 3);
  // The log has a line for every file fetched, as without the pacing.
  const std::string written = ReadFile(Utf8Path(logName));
  for (int i = 0; i < kMissing; ++i) {
    const std::string name = "app/f" + std::to_string(i) + ".txt";
    // Each fetched file is logged as "Baixado: name (" even when its report was never painted.
    EXPECT_NE(written.find("Baixado: " + name + " ("), std::string::npos) << name;
  }
  // The log also carries the count of files to download, 50 here, after the catalogue text.
  EXPECT_NE(written.find(sfilestodownload + std::to_string(kMissing)), std::string::npos) << written;
  // The last text of the synchronisation (the placement of what was fetched)
  // is the one left on the splash.
  EXPECT_EQ(shownText, std::string("v1.0 Atualizando...") + splacingfiles);
}

TEST_F(UpdaterTest, UnreachableServerAnsweredNaoSkipsTheUpdate) {
  // The test treats port 9 on the loopback address as unreachable, so the connection fails and the
  // confirmation question is asked.
  TTempFolder local("updater-nao");
  // A proxy file naming a server but no port counts as no proxy, and is
  // removed at the end of an update that was not given up.
  WriteFile(ProxyFile(local), "servidor=proxy.example\r\nporta=\r\nusuario=\r\nsenha=\r\n");
  WriteFile(local.Path() / "app/kiv.exe", "local copy");
  configuration.BaseURL = "http://127.0.0.1:9/unreachable";
  // Não answers that question, so the update is skipped instead of opening the proxy window.
  headless::QueuePress("Não");

  auto updater = MakeUpdater(local.Utf8());
  updater->Run();

  ASSERT_EQ(headless::ShownDialogs().size(), 1u);
  const auto& question = headless::ShownDialogs()[0];
  EXPECT_EQ(question.Title, "Confirmação");
  EXPECT_EQ(question.Text, smsger0043);
  EXPECT_EQ(question.Type, TMsgDlgType::mtConfirmation);
  ASSERT_EQ(question.Buttons.size(), 2u);
  EXPECT_EQ(question.Buttons[0].Caption, "Sim");
  EXPECT_TRUE(question.Buttons[0].IsDefault);
  EXPECT_EQ(question.Buttons[1].Caption, "Não");
  EXPECT_FALSE(updater->Aborted());
  // A skipped update still gets the 1000 ms wait and removes the proxy file, unlike the abort in
  // OtherFailureOffersRetryAndDesistirAborts.
  EXPECT_EQ(pauses, std::vector<unsigned>{1000});
  EXPECT_FALSE(std::filesystem::exists(ProxyFile(local)));
  EXPECT_EQ(ReadFile(local.Path() / "app/kiv.exe"), "local copy");
}

TEST_F(UpdaterTest, SimOpensTheProxyWindowAndItsFieldsAreKeptWhateverTheClose) {
  TTempFolder local("updater-sim");
  configuration.BaseURL = "http://127.0.0.1:9/unreachable";
  headless::QueuePress("Sim");
  // The proxy window: fill it, then leave it with the close box.
  bool proxyWindowShown = false;
  headless::QueueLoopStep([&] {
    ASSERT_NE(ProxyForm, nullptr);
    proxyWindowShown = true;
    EXPECT_FALSE(ProxyForm->IsManualProxy());
    ProxyForm->SetManualProxy(true);
    ProxyForm->SetServidor("127.0.0.1");
    ProxyForm->SetPorta("9");
    ProxyForm->SetUsuario("maria");
    ProxyForm->SetSenha("s3nh@");
    headless::ClickCloseBox(*ProxyForm);
  });
  headless::QueuePress("Não");  // the second attempt fails as well: skip the update

  auto updater = MakeUpdater(local.Utf8());
  updater->Run();

  EXPECT_TRUE(proxyWindowShown);
  // The proxy window is freed once closed, yet the updater holds the typed fields, and the proxy
  // file still exists after this skipped update with the password Base64-encoded.
  EXPECT_EQ(ProxyForm, nullptr);
  EXPECT_EQ(headless::ShownDialogs().size(), 2u);
  EXPECT_FALSE(updater->Aborted());
  EXPECT_EQ(updater->ProxyConfig().Host, "127.0.0.1");
  EXPECT_EQ(updater->ProxyConfig().Password, "s3nh@");
  const std::string stored = ReadFile(ProxyFile(local));
  EXPECT_EQ(stored, "servidor=127.0.0.1\r\nporta=9\r\nusuario=maria\r\nsenha=czNuaEA=\r\n");
}

// A download refused by its check brings an error that offers a retry; the retry fails the same
// way, and Desistir gives up.
TEST_F(UpdaterTest, OtherFailureOffersRetryAndDesistirAborts) {
  TRelease release("updater-fail");
  KIV_REQUIRE_SERVERS(release);
  TTempFolder local("updater-fail");
  ServeAClientOtherThanPublished(release, local, "tampered");
  WriteFile(ProxyFile(local), "untouched");
  headless::QueuePress("Tentar novamente");
  headless::QueuePress("Desistir");

  auto updater = MakeUpdater(local.Utf8());
  updater->Run();

  ASSERT_EQ(headless::ShownDialogs().size(), 2u);
  const auto& error = headless::ShownDialogs()[0];
  EXPECT_EQ(error.Title, "Erro");
  EXPECT_EQ(error.Type, TMsgDlgType::mtError);
  EXPECT_EQ(error.Text.rfind("Não foi possivel completar a atualização do sistema.  Erro: ", 0), 0u) << error.Text;
  EXPECT_NE(error.Text.find("app/kiv.exe"), std::string::npos) << error.Text;
  EXPECT_EQ(error.Buttons.at(0).Caption, "Tentar novamente");
  EXPECT_TRUE(error.Buttons.at(0).IsDefault);
  EXPECT_EQ(error.Buttons.at(1).Caption, "Desistir");
  // Giving up aborts: there is no wait, the proxy file is neither removed nor rewritten, and the
  // old client stays.
  EXPECT_TRUE(updater->Aborted());
  EXPECT_TRUE(pauses.empty()) << "no pause after giving up";
  EXPECT_EQ(ReadFile(ProxyFile(local)), "untouched");
  EXPECT_EQ(ReadFile(local.Path() / "app/kiv.exe"), "old") << "a damaged download never replaces the file";
}

// The window speaks the user's language; the log a help desk reads stays
// Portuguese, the error's details included.
TEST_F(UpdaterTest, SpanishUserReadsTheFailureInSpanishWhileTheLogKeepsPortuguese) {
  TRelease release("updater-fail-es");
  KIV_REQUIRE_SERVERS(release);
  TTempFolder local("updater-fail-es");
  // Of the published length, so that its digest is what refuses it.
  ServeAClientOtherThanPublished(release, local, "PUBLISHED");
  const std::string logName = PathUtf8(local.Path() / "log" / "updates.log");
  UseCatalogue(*BuiltInCatalogue("es"));
  // Restores the Portuguese catalogue when the test ends, also when an ASSERT returns early, so
  // later tests see Portuguese texts.
  struct TPortugueseAgain {
    ~TPortugueseAgain() { UseCatalogue(*BuiltInCatalogue("pt")); }
  } portugueseAgain;
  headless::QueuePress("Desistir");
  {
    TLogFile log(logName);
    auto updater = MakeUpdater(local.Utf8());
    updater->Log = &log;
    updater->Run();
  }

  ASSERT_EQ(headless::ShownDialogs().size(), 1u);
  const std::string shown = headless::ShownDialogs()[0].Text;
  EXPECT_EQ(shown.rfind("No se pudo completar la actualización. Error: EFileVerificationFailed El archivo \"", 0), 0u)
      << shown;
  EXPECT_NE(shown.find("\" recibido del servidor no coincide con la lista de archivos: SHA-1 esperado "),
            std::string::npos)
      << shown;
  const std::string written = ReadFile(Utf8Path(logName));
  EXPECT_NE(written.find("Erro: EFileVerificationFailed O arquivo \"app/kiv.exe\" recebido do servidor não confere com "
                         "a lista de arquivos: SHA-1 esperado "),
            std::string::npos)
      << written;
  EXPECT_NE(written.find("Decisão: desistir"), std::string::npos) << written;
  for (const char* spanish : {"archivo", "recibido", "obtenido"})
    EXPECT_EQ(written.find(spanish), std::string::npos) << spanish << " in " << written;
}

// A file no rename can move (a scanner holding it; natively the immutable
// attribute): the change is undone, and the user may try again or start the
// release that is whole again.
TEST_F(UpdaterTest, HeldFileOffersRetryOrStartingTheCurrentRelease) {
  TRelease release("updater-held");
  KIV_REQUIRE_SERVERS(release);
  release.Add("app/kiv.exe", "new client");
  release.Add("app/lib/a.dll", "library");
  release.Publish();
  TTempFolder local("updater-held");
  WriteFile(local.Path() / "app/kiv.exe", "old client");
  // The test is skipped where the immutable attribute cannot be set, since without it nothing
  // would block the rename.
  if (!testsupport::CanMakeImmutable(local.Utf8())) GTEST_SKIP() << "needs root on a file system with immutable files";
  const std::string held = (local.Path() / "app/kiv.exe").string();
  ASSERT_TRUE(testsupport::SetImmutable(held, true));
  configuration.BaseURL = release.BaseURL();
  headless::QueuePress("Tentar novamente");
  headless::QueuePress("Iniciar a versão atual");

  auto updater = MakeUpdater(local.Utf8());
  // A short retry limit keeps each attempt on the held file to 200 ms.
  updater->Synchronizer().FileRetryTimeoutMs = 200;
  updater->Run();
  // The attribute is cleared right after Run, before any assertion, so a failing ASSERT cannot
  // leave behind an immutable file that the temporary folder cannot delete.
  testsupport::SetImmutable(held, false);

  ASSERT_EQ(headless::ShownDialogs().size(), 2u);
  const auto& question = headless::ShownDialogs()[0];
  EXPECT_EQ(question.Title, "Erro");
  EXPECT_EQ(question.Text.rfind("A nova versão não pôde ser instalada; a versão anterior foi mantida. O arquivo \"", 0), 0u)
      << question.Text;
  EXPECT_NE(question.Text.find("kiv.exe\" está marcado como imutável"), std::string::npos) << question.Text;
  ASSERT_EQ(question.Buttons.size(), 2u);
  EXPECT_EQ(question.Buttons.at(0).Caption, "Tentar novamente");
  EXPECT_TRUE(question.Buttons.at(0).IsDefault);
  EXPECT_EQ(question.Buttons.at(1).Caption, "Iniciar a versão atual");
  // Iniciar a versão atual leaves Aborted false so the current release starts, and the undone
  // change has removed the new library and the .kivplacement entry.
  EXPECT_FALSE(updater->Aborted()) << "the current release starts";
  EXPECT_EQ(ReadFile(local.Path() / "app/kiv.exe"), "old client");
  EXPECT_FALSE(std::filesystem::exists(local.Path() / "app/lib/a.dll")) << "nothing of the new release stays";
  EXPECT_FALSE(std::filesystem::exists(local.Path() / ".kivplacement"));
}

TEST_F(UpdaterTest, ReactivationDuringTheUpdateDoesNotStartASecondOne) {
  TTempFolder local("updater-reentry");
  auto updater = MakeUpdater(local.Utf8());
  auto form = CreateForm<TUpdaterForm>();
  form->Updating = true;  // an update is under way for this showing
  // With Updating set, DoUpdate returns at once: no question and no wait, and the flag it did not
  // set stays true.
  updater->DoUpdate();
  EXPECT_TRUE(headless::ShownDialogs().empty());
  EXPECT_TRUE(pauses.empty());
  EXPECT_TRUE(form->Updating);
}

}  // namespace
}  // namespace kiv
