// kivpublish: prepares a client release folder for the launcher's update server.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "platform/commandline.h"
#include "publisher.h"

namespace {

const char kHelp[] = R"(Uso: kivpublish [opções] PASTA_DA_VERSAO

Prepara a pasta de uma versão do cliente para ser servida ao lançador:
  SHA1SUMS    uma linha por arquivo: SHA-1 (40 dígitos hexadecimais), dois
              espaços e o caminho relativo com "/"; para um arquivo que viaja
              num arquivo compactado, o caminho é seguido de "@kiv@" e do nome
              desse arquivo compactado.
  VERSAOINFO  "launcherVersion" seguido diretamente da versão do lançador
              (por exemplo launcherVersion1.0).
  *.kivzip    com --archive, arquivos ZIP (Deflate) com os arquivos que
              correspondem aos padrões; o lançador baixa cada um uma vez e o
              extrai na pasta onde ele está.

Opções:
  --archive NOME.kivzip=PADRAO[,PADRAO...]
              Empacota no arquivo compactado NOME.kivzip (caminho relativo à
              pasta) os arquivos que correspondem a um dos padrões. Um padrão
              é um caminho exato, uma pasta terminada em "/" ou uma máscara com
              "*" (qualquer sequência, "/" inclusive) e "?" (um caractere), sem
              distinguir maiúsculas. Os arquivos devem estar abaixo da pasta do
              arquivo compactado. Pode ser repetida; o primeiro que corresponde
              leva o arquivo.
  --launcher-version V
              Versão do lançador esperada pelo servidor (3 caracteres; padrão 1.0).
  -q, --quiet Sem mensagens de progresso.
  -h, --help  Esta ajuda.

Os arquivos SHA1SUMS, VERSAOINFO e *.kivzip já presentes na pasta não fazem
parte da versão e são substituídos. Caminhos que o lançador recusaria (com
"..", ":", "\", "@kiv@", caracteres proibidos no Windows ou nomes que
diferem só em maiúsculas) interrompem a publicação. Tudo o que foi gravado é
conferido lendo de volta com o leitor do próprio lançador.

Exemplo:
  kivpublish --archive app/lib/libs.kivzip='app/lib/*.jar' /srv/kiv/current/win32

Servindo a pasta (qualquer servidor de arquivos estáticos serve; o lançador
pede BaseURL + "/" + nome, com um parâmetro "?i=" contra cache). Com nginx:

  server {
    listen 80;
    server_name atualizacao.exemplo.com.br;
    location /cliente/kiv/ {
      alias /srv/kiv/;
      types { application/octet-stream kivzip; text/plain SHA1SUMS VERSAOINFO; }
      default_type application/octet-stream;
      add_header Cache-Control no-cache;
    }
  }

e no launcher.conf: BaseURL=http://atualizacao.exemplo.com.br/cliente/kiv/current/win32

Código de saída: 0 em sucesso; 1 em qualquer erro (com a mensagem em stderr);
2 para opções inválidas.
)";

int Usage(const std::string& message) {
  std::cerr << "kivpublish: " << message << "\nUse kivpublish --help para ajuda.\n";
  return 2;
}

std::vector<std::string> SplitCommas(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = text.find(',', start);
    const std::string part = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (!part.empty()) parts.push_back(part);
    if (comma == std::string::npos) return parts;
    start = comma + 1;
  }
}

}  // namespace

int Run(std::vector<std::string> arguments) {
  kiv::TPublishOptions options;
  bool quiet = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    auto value = [&](const std::string& name) -> const std::string* {
      if (argument.rfind(name + "=", 0) == 0) {
        static std::string inlineValue;
        inlineValue = argument.substr(name.size() + 1);
        return &inlineValue;
      }
      if (argument == name && i + 1 < arguments.size()) return &arguments[++i];
      return nullptr;
    };
    if (argument == "-h" || argument == "--help") {
      std::cout << kHelp;
      return 0;
    } else if (argument == "-q" || argument == "--quiet") {
      quiet = true;
    } else if (argument.rfind("--archive", 0) == 0) {
      const std::string* archiveArg = value("--archive");
      if (archiveArg == nullptr) return Usage("--archive precisa de NOME.kivzip=PADRAO[,PADRAO...]");
      const std::size_t equals = archiveArg->find('=');
      if (equals == std::string::npos || equals == 0)
        return Usage("--archive precisa de NOME.kivzip=PADRAO[,PADRAO...]: \"" + *archiveArg + "\"");
      options.Archives.push_back(
          kiv::TArchiveSpec{archiveArg->substr(0, equals), SplitCommas(archiveArg->substr(equals + 1))});
    } else if (argument.rfind("--launcher-version", 0) == 0) {
      const std::string* version = value("--launcher-version");
      if (version == nullptr) return Usage("--launcher-version precisa de um valor");
      options.LauncherVersion = *version;
    } else if (!argument.empty() && argument[0] == '-') {
      return Usage("opção desconhecida \"" + argument + "\"");
    } else if (options.ReleaseDir.empty()) {
      options.ReleaseDir = argument;
    } else {
      return Usage("mais de uma pasta dada");
    }
  }
  if (options.ReleaseDir.empty()) return Usage("falta a pasta da versão");
  if (!quiet) options.OnProgress = [](const std::string& line) { std::cerr << line << "\n"; };
  try {
    kiv::Publish(options);
    return 0;
  } catch (const kiv::Exception& error) {
    std::cerr << "kivpublish: " << error.ClassName() << " " << error.Message() << "\n";
  } catch (const std::exception& error) {
    std::cerr << "kivpublish: " << error.what() << "\n";
  }
  return 1;
}

int main(int argc, char** argv) { return Run(kiv::ProgramArguments(argc, argv)); }
