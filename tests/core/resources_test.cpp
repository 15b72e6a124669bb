#include "core/resources.h"

#include <gtest/gtest.h>

#include "core/catalogue.h"

namespace kiv {
namespace {

TEST(Resources, TrickyTextsLetterForLetter) {
  EXPECT_EQ(FormatStr(supdatefailed, "EZipError x"),
            "Não foi possivel completar a atualização do sistema.  Erro: EZipError x");
  EXPECT_EQ(FormatStr(sstartapplicationfailed, "AppExitCode 3"),
            "Não foi possivel iniciar a aplicação. Erro: AppExitCode 3");
  EXPECT_EQ(FormatStr(sfailedtoinstall, "E m"), "Não foi possível continuar a instalação. Erro: E m");
  EXPECT_STREQ(smsger0043,
               "Não foi possível estabelecer comunicação com o KIV Server. Deseja rever as configurações ?");
  EXPECT_STREQ(satualizelauncher,
               "O programa de instalação do Talvor KIV está desatualizado.\r\n"
               "É recomendado o download do instalador mais recente.\r\n"
               "Deseja continuar com a versão desatualizada ?");
  EXPECT_STREQ(scopyinginstantaneousupgradefiles, "Copiando arquivos de arquivos de atualização já disponíveis...");
  EXPECT_EQ(FormatStr(screatedirectories, "C:\\Program Files\\KIV"),
            "Pasta \"C:\\Program Files\\KIV\" não existe. Deseja criá-la?");
  EXPECT_EQ(FormatStr(skillpreviousapplication, "KIV-Treinamento"),
            "Já existe uma instância do KIV-Treinamento sendo executada. Deseja encerrá-la?");
  EXPECT_EQ(FormatStr(scamposobrigatorios, "Usuário"), "Campo obrigatório Usuário não preenchido");
  EXPECT_EQ(std::string(sfilestoheld) + "3", "Arquivos inalterados: 3");
  EXPECT_EQ(std::string(supdateinprogress) + "Baixando arquivos...", "Atualizando...Baixando arquivos...");
}

// Texts no window or program test reaches (the elevation has to fail, or a
// proxy has to be saved by the wizard).
TEST(Resources, UnreachedTextsLetterForLetter) {
  EXPECT_EQ(FormatStr(sinstallneedsadmin, "Acesso negado"),
            "A instalação precisa ser executada como administrador. Erro: Acesso negado");
  EXPECT_STREQ(ssavingproxyconfiguration, "Salvando arquivo de configuração de proxy...");
  EXPECT_STREQ(sclickfinish, "Clique em \"Finalizar\" para encerrar o instalador.");
  EXPECT_STREQ(ssetupinvalidinternaloption, "Opção interna inválida");
}

TEST(Resources, FormatReplacesOnlyThePlaceholder) {
  EXPECT_EQ(FormatStr(sdownloaddescriptorfailed, "100% %s"),
            "Download do arquivo de versão falhou. Erro do servidor: 100% %s");
  EXPECT_EQ(FormatStr(sinstallcomplete, "x"), "Instalação completa.");
}

// Every catalogue compiled into the launcher has every message, with the
// placeholders of the Portuguese text in the same order: FormatStr fills them
// one by one, so a text that swapped, dropped or added one would put a file
// name where a size belongs.
TEST(Resources, EveryCompiledCatalogueHasEveryMessageWithItsPlaceholders) {
  const struct {
    const char* Language;
    const TCatalogueTexts& Texts;
  } catalogues[] = {{"pt", PortugueseTexts()}, {"en", EnglishTexts()}, {"es", SpanishTexts()}};
  for (const auto& c : catalogues) {
    for (int i = 0; i < kMessageCount; ++i) {
      SCOPED_TRACE(std::string(c.Language) + " " + MessageName(i));
      const char* text = TextOf(c.Texts, i);
      ASSERT_NE(text, nullptr);
      EXPECT_NE(std::string(text), "");
      EXPECT_EQ(Placeholders(text), Placeholders(TextOf(PortugueseTexts(), i)));
    }
  }
}

class CatalogueInUse : public ::testing::Test {
 protected:
  void TearDown() override { UseCatalogue(*BuiltInCatalogue("pt")); }
};

// The message names read the catalogue in use, and go back to Portuguese
// letter for letter.
TEST_F(CatalogueInUse, NamesReadTheCatalogueInUse) {
  UseCatalogue(*BuiltInCatalogue("es-MX"));
  EXPECT_STREQ(sselectfolder, "Examinar...");
  EXPECT_EQ(FormatStr(scamposobrigatorios, "Puerto"), "El campo obligatorio Puerto está vacío");
  EXPECT_EQ(CatalogueLanguage(), "es");
  UseCatalogue(*BuiltInCatalogue("en-GB"));
  EXPECT_STREQ(sselectfolder, "Browse...");
  UseCatalogue(*BuiltInCatalogue("pt-PT"));
  EXPECT_STREQ(sselectfolder, "Selecionar Pasta");
  EXPECT_STREQ(smsger0043,
               "Não foi possível estabelecer comunicação com o KIV Server. Deseja rever as configurações ?");
  EXPECT_EQ(CatalogueLanguage(), "pt-BR");
  EXPECT_FALSE(BuiltInCatalogue("fr-FR"));
}

TEST_F(CatalogueInUse, PortugueseTextIsTheNamesPortugueseWhateverTheLanguage) {
  UseCatalogue(*BuiltInCatalogue("en"));
  EXPECT_STREQ(PortugueseText(sfilestodownload), "Arquivos que serão baixados: ");
  EXPECT_STREQ(PortugueseText(sexceptionmessage), "Message: ");
  EXPECT_STREQ(PortugueseText(sinstallinprogress), "Instalação em andamento...");
}

}  // namespace
}  // namespace kiv
