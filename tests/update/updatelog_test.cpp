// The update log stays in Portuguese whatever language the windows speak, so
// that support reads a log from any machine the same way.

#include "update/updatelog.h"

#include <gtest/gtest.h>

#include "core/catalogue.h"
#include "core/logfile.h"
#include "core/resources.h"
#include "platform/filewalk.h"
#include "support/testsupport.h"

namespace kiv {
namespace {

TEST(UpdateLog, LinesTakenFromTheWindowAreWrittenInPortuguese) {
  testsupport::TTempFolder folder("kiv-updatelog");
  const std::string fileName = JoinPath(folder.Utf8(), "kiv-launcher-updates.log");
  UseCatalogue(*BuiltInCatalogue("es"));
  {
    TLogFile log(fileName);
    TUpdateLogObserver observer(log);
    observer.Progress(std::string(sfilestodownload) + "12");
    observer.Progress(std::string(spublishedsizesnotused) + "lib/a.jar");
    observer.Progress(sdownloadingversionfiles);
  }
  UseCatalogue(*BuiltInCatalogue("pt"));
  const std::string text = testsupport::ReadFile(fileName);
  EXPECT_NE(text.find("Arquivos que serão baixados: 12"), std::string::npos) << text;
  EXPECT_NE(text.find("Tamanhos publicados não usados: lib/a.jar"), std::string::npos) << text;
  EXPECT_NE(text.find("Baixando arquivos de versão..."), std::string::npos) << text;
  EXPECT_EQ(text.find("Archivos"), std::string::npos) << text;
}

}  // namespace
}  // namespace kiv
