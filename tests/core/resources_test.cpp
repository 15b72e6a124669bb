#include "core/resources.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace kiv
