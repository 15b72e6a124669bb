// kivpublish: prepares a client release folder for the launcher's update server.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "core/catalogue.h"
#include "listsigner.h"
#include "platform/commandline.h"
#include "platform/dllsearch.h"
#include "platform/passwordprompt.h"
#include "platform/uilanguages.h"
#include "publisher.h"

namespace {

const char kHelpPortuguese[] = R"(Uso: kivpublish [opções] PASTA_DA_VERSAO
     kivpublish --keygen CHAVE.key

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
  SHA1SUMS.sizes
              o tamanho de tudo o que o lançador baixa: uma linha
              "SHA1 tamanho caminho" por arquivo baixado sozinho (o SHA-1 da
              lista) e por arquivo compactado (o SHA-1 das linhas da lista
              que o citam). O lançador confere antes do primeiro download se
              o disco comporta a soma, mostra o progresso em bytes e
              interrompe qualquer resposta do servidor no primeiro byte além
              do tamanho publicado (também a de gzip ou zstd, contada
              decodificada). Com --sign, é assinado também
              (SHA1SUMS.sizes.minisig, com o mesmo número de publicação), e o
              lançador com UpdatePublicKey só usa os tamanhos com essa
              assinatura. Lançadores antigos o ignoram; o SHA1SUMS não muda.

Opções:
  --archive NOME.kivzip=PADRAO[,PADRAO...]
              Empacota no arquivo compactado NOME.kivzip (caminho relativo à
              pasta) os arquivos que correspondem a um dos padrões. Um padrão
              é um caminho exato, uma pasta terminada em "/" ou uma máscara com
              "*" (qualquer sequência, "/" inclusive) e "?" (um caractere), sem
              distinguir maiúsculas. Os arquivos devem estar abaixo da pasta do
              arquivo compactado. Pode ser repetida; o primeiro que corresponde
              leva o arquivo.
  --link LINK Publicação atômica numa pasta já servida: LINK é o caminho que
              o servidor web serve, um link simbólico para a pasta da versão
              atual (ou ainda nada). A nova versão é montada em
              PASTA_DA_VERSAO, uma pasta nova ao lado da atual; depois de tudo
              gravado e conferido, LINK passa a apontar para ela com um único
              rename. O lançador vê a versão antiga inteira ou a nova inteira,
              nunca uma mistura. (Não disponível no Windows.)
  --delta-from PASTA_ANTERIOR
              Pasta de uma versão já publicada (com seu SHA1SUMS); pode ser
              repetida para as últimas versões. Para cada arquivo que mudou
              desde ela (mesmo caminho, outro SHA-1), grava em kivdeltas/ um
              patch zstd do arquivo antigo para o novo, quando ele fica abaixo
              de 60% do arquivo novo comprimido, e lista os patches em
              SHA1SUMS.deltas ("SHA1-novo SHA1-antigo caminho tamanho" por
              linha). Com --sign, SHA1SUMS.deltas é assinado também
              (SHA1SUMS.deltas.minisig, com o mesmo número de publicação). O
              lançador aplica o patch ao arquivo que tem, confere o resultado
              com SHA1SUMS e, se algo falhar, baixa o arquivo inteiro; o
              SHA1SUMS não muda de formato e lançadores antigos baixam arquivos
              inteiros.
  --reproducible-jars
              Antes de listar, refaz cada .jar da pasta de forma reproduzível:
              entradas sem compressão, data e hora fixas, ordem fixa
              (META-INF/MANIFEST.MF primeiro); a JVM lê o jar como antes. Os
              bytes de um jar passam a depender só do conteúdo, e o patch
              entre duas versões leva só as classes que mudaram. Altera os
              jars da pasta publicada (cada um trocado de uma vez); nunca é o
              padrão.
  --precompress
              Grava ao lado de cada arquivo baixado sozinho uma cópia gzip
              (NOME.gz, nível 9), mantida só quando menor, para o servidor
              entregá-la a quem aceita gzip (nginx: "gzip_static on;"). O
              SHA1SUMS continua listando só os arquivos; o lançador confere o
              SHA-1 do que decodifica. Sem --precompress, um NOME.gz ao lado
              de NOME (cópia de uma publicação anterior) é removido.
  --launcher PACOTE.exe
              Publica com a versão o pacote do lançador (feito pelo kivpack e
              assinado com Authenticode), para os lançadores instalados se
              atualizarem: copiado para kivlauncher/ e descrito em
              SHA1SUMS.launcher ("compilação SHA-256 tamanho caminho"),
              assinado em SHA1SUMS.launcher.minisig com o mesmo número de
              publicação; a assinatura da lista passa a citar a compilação
              ("launcher:M.m.p"). A compilação é lida do recurso de versão do
              pacote. Exige --sign; recusa um pacote cuja configuração
              embutida não inicia ou não tem UpdatePublicKey.
  --launcher-version V
              Versão do lançador esperada pelo servidor (3 caracteres; padrão 1.0).
  --sign CHAVE.key
              Assina SHA1SUMS com a chave secreta do minisign CHAVE.key (feita
              por --keygen ou por "minisign -G") e grava SHA1SUMS.minisig no
              formato do minisign (Ed25519, BLAKE2b), com o comentário
              confiável "timestamp:T<tab>file:SHA1SUMS<tab>hashed<tab>release:N".
              O lançador com UpdatePublicKey no launcher.conf só aceita a lista
              com essa assinatura e nunca uma publicação de número menor que a
              maior já aceita. Também assina SHA1SUMS.sizes e, com
              --delta-from, SHA1SUMS.deltas. Sem --sign, as assinaturas
              antigas (*.minisig) são removidas.
  --release N Número da publicação na assinatura (inteiro; padrão: segundos
              desde 1970 em UTC, que crescem a cada publicação).
  --keygen CHAVE.key
              Gera um par de chaves do minisign: a secreta em CHAVE.key e a
              pública em CHAVE.pub (nenhuma das duas pode existir). Imprime a
              linha da chave pública para o UpdatePublicKey do launcher.conf.

Senha da chave secreta: da variável de ambiente KIVPUBLISH_KEY_PASSWORD ou,
sem ela, perguntada no terminal (sem eco); nunca na linha de comando. Com
--keygen, uma senha vazia (KIVPUBLISH_KEY_PASSWORD= vazia) grava a chave sem
cifra, como "minisign -G -W". Uma chave sem cifra (minisign -W) não pede senha.
  -q, --quiet Sem mensagens de progresso.
  -h, --help  Esta ajuda.

Os arquivos SHA1SUMS, SHA1SUMS.sizes, SHA1SUMS.deltas, VERSAOINFO, *.kivzip e
kivdeltas/*.zstpatch já presentes na pasta não fazem parte da versão e são
substituídos. Caminhos que o lançador recusaria (com
"..", ":", "\", "@kiv@", caracteres proibidos no Windows ou nomes que
diferem só em maiúsculas) interrompem a publicação. Tudo o que foi gravado é
conferido lendo de volta com o leitor do próprio lançador.

Exemplo:
  kivpublish --archive app/lib/libs.kivzip='app/lib/*.jar' /srv/kiv/current/win32

Publicação numa pasta servida (o servidor serve /srv/kiv/current/win32, um
link simbólico para /srv/kiv/releases/win32-41):
  cp -a /build/cliente /srv/kiv/releases/win32-42
  kivpublish --sign kiv.key --link /srv/kiv/current/win32 /srv/kiv/releases/win32-42

Servindo a pasta (qualquer servidor de arquivos estáticos serve; o lançador
pede BaseURL + "/" + nome; SHA1SUMS com "Cache-Control: no-cache" e os
validadores da última resposta, e cada arquivo com "?i=" e o SHA-1 listado,
uma URL por conteúdo que um cache pode guardar). Com nginx:

  map $uri $kiv_cache {
    ~/(SHA1SUMS(\.minisig|\.deltas|\.deltas\.minisig|\.sizes|\.sizes\.minisig)?|VERSAOINFO)$  "no-cache";
    default                                      "public, max-age=86400";
  }
  server {
    listen 80;
    server_name atualizacao.exemplo.com.br;
    location /cliente/kiv/ {
      alias /srv/kiv/;
      types { application/octet-stream kivzip; text/plain SHA1SUMS VERSAOINFO; }
      default_type application/octet-stream;
      add_header Cache-Control $kiv_cache;
      gzip_static on;             # NOME.gz de --precompress a quem aceita gzip
      location ~ /SHA1SUMS$ {     # SHA1SUMS comprimido na hora
        gzip on; gzip_types *; gzip_min_length 1;
        add_header Cache-Control $kiv_cache;
      }
    }
  }

Com HTTPS, "listen 443 ssl http2;" deixa o lançador baixar muitos arquivos
por uma só conexão (HTTP/2).

e no launcher.conf: BaseURL=http://atualizacao.exemplo.com.br/cliente/kiv/current/win32

Código de saída: 0 em sucesso; 1 em qualquer erro (com a mensagem em stderr);
2 para opções inválidas.
)";

const char kHelpEnglish[] = R"(Usage: kivpublish [options] RELEASE_FOLDER
       kivpublish --keygen KEY.key

Prepares the folder of a client release to be served to the launcher:
  SHA1SUMS    one line per file: SHA-1 (40 hexadecimal digits), two spaces
              and the relative path with "/"; for a file that travels in an
              archive, the path is followed by "@kiv@" and that archive's
              name.
  VERSAOINFO  "launcherVersion" followed directly by the launcher's version
              (for example launcherVersion1.0).
  *.kivzip    with --archive, ZIP archives (Deflate) of the files that match
              the patterns; the launcher downloads each once and extracts it
              in the folder where it is.
  SHA1SUMS.sizes
              the size of everything the launcher downloads: one line
              "SHA1 size path" per file downloaded on its own (the list's
              SHA-1) and per archive (the SHA-1 of the list's lines that name
              it). Before the first download the launcher checks that the
              disk holds the sum, shows the progress in bytes and stops any
              answer of the server at the first byte beyond the published size
              (gzip or zstd ones too, counted decoded). With --sign it is
              signed too (SHA1SUMS.sizes.minisig, with the same release
              number), and a launcher with UpdatePublicKey uses the sizes only
              under that signature. Older launchers ignore it; SHA1SUMS does
              not change.

Options:
  --archive NAME.kivzip=PATTERN[,PATTERN...]
              Packs into the archive NAME.kivzip (path relative to the folder)
              the files that match one of the patterns. A pattern is an exact
              path, a folder ending in "/" or a mask with "*" (any sequence,
              "/" included) and "?" (one character), ignoring letter case.
              The files must be below the archive's folder. May be repeated;
              the first that matches takes the file.
  --link LINK Atomic publication in a folder already served: LINK is the path
              the web server serves, a symbolic link to the current release's
              folder (or nothing yet). The new release is assembled in
              RELEASE_FOLDER, a new folder beside the current one; once all is
              written and checked, LINK points to it with a single rename. The
              launcher sees the old release whole or the new one whole, never
              a mix. (Not available on Windows.)
  --delta-from PREVIOUS_FOLDER
              Folder of a release already published (with its SHA1SUMS); may
              be repeated for the last releases. For each file that changed
              since then (same path, another SHA-1), writes to kivdeltas/ a
              zstd patch from the old file to the new one, when it stays below
              60% of the new file compressed, and lists the patches in
              SHA1SUMS.deltas ("new-SHA1 old-SHA1 path size" per line). With
              --sign, SHA1SUMS.deltas is signed too (SHA1SUMS.deltas.minisig,
              with the same release number). The launcher applies the patch to
              the file it has, checks the result against SHA1SUMS and, if
              anything fails, downloads the whole file; SHA1SUMS keeps its
              format and older launchers download whole files.
  --reproducible-jars
              Before listing, rewrites each .jar of the folder reproducibly:
              stored entries, fixed date and time, fixed order
              (META-INF/MANIFEST.MF first); the JVM reads the jar as before. A
              jar's bytes then depend on its content only, and the patch
              between two releases carries only the classes that changed.
              Changes the jars of the published folder (each replaced at
              once); never the default.
  --precompress
              Writes beside each file downloaded on its own a gzip copy
              (NAME.gz, level 9), kept only when smaller, for the server to
              hand to clients that accept gzip (nginx: "gzip_static on;").
              SHA1SUMS still lists only the files; the launcher checks the
              SHA-1 of what it decodes. Without --precompress, a NAME.gz
              beside NAME (a copy from an earlier publication) is removed.
  --launcher-version V
              Launcher version the server expects (3 characters; default 1.0).
  --sign KEY.key
              Signs SHA1SUMS with the minisign secret key KEY.key (made by
              --keygen or by "minisign -G") and writes SHA1SUMS.minisig in
              minisign's format (Ed25519, BLAKE2b), with the trusted comment
              "timestamp:T<tab>file:SHA1SUMS<tab>hashed<tab>release:N". A
              launcher with UpdatePublicKey in launcher.conf accepts the list
              only with that signature and never a release numbered lower than
              the highest it accepted. Also signs SHA1SUMS.sizes and, with
              --delta-from, SHA1SUMS.deltas. Without --sign, old signatures
              (*.minisig) are removed.
  --release N Release number in the signature (integer; default: seconds
              since 1970 in UTC, which grow with every publication).
  --keygen KEY.key
              Generates a minisign key pair: the secret key in KEY.key and the
              public one in KEY.pub (neither may exist). Prints the public
              key's line for launcher.conf's UpdatePublicKey.

Secret key password: from the environment variable KIVPUBLISH_KEY_PASSWORD
or, without it, asked on the terminal (no echo); never on the command line.
With --keygen, an empty password (KIVPUBLISH_KEY_PASSWORD set and empty)
writes the key unencrypted, like "minisign -G -W". An unencrypted key
(minisign -W) asks for no password.
  -q, --quiet No progress messages.
  -h, --help  This help.

The files SHA1SUMS, SHA1SUMS.sizes, SHA1SUMS.deltas, VERSAOINFO, *.kivzip and
kivdeltas/*.zstpatch already in the folder are not part of the release and
are replaced. Paths the launcher would refuse (with "..", ":", "\", "@kiv@",
characters Windows forbids or names that differ only in letter case) stop the
publication. Everything written is checked by reading it back with the
launcher's own reader.

Example:
  kivpublish --archive app/lib/libs.kivzip='app/lib/*.jar' /srv/kiv/current/win32

Publication in a served folder (the server serves /srv/kiv/current/win32, a
symbolic link to /srv/kiv/releases/win32-41):
  cp -a /build/client /srv/kiv/releases/win32-42
  kivpublish --sign kiv.key --link /srv/kiv/current/win32 /srv/kiv/releases/win32-42

Serving the folder (any static file server does; the launcher asks for
BaseURL + "/" + name; SHA1SUMS with "Cache-Control: no-cache" and the last
answer's validators, and each file with "?i=" and the listed SHA-1, one URL
per content that a cache may keep). With nginx:

  map $uri $kiv_cache {
    ~/(SHA1SUMS(\.minisig|\.deltas|\.deltas\.minisig|\.sizes|\.sizes\.minisig)?|VERSAOINFO)$  "no-cache";
    default                                      "public, max-age=86400";
  }
  server {
    listen 80;
    server_name updates.example.com;
    location /client/kiv/ {
      alias /srv/kiv/;
      types { application/octet-stream kivzip; text/plain SHA1SUMS VERSAOINFO; }
      default_type application/octet-stream;
      add_header Cache-Control $kiv_cache;
      gzip_static on;             # NAME.gz of --precompress to clients that accept gzip
      location ~ /SHA1SUMS$ {     # SHA1SUMS compressed on the fly
        gzip on; gzip_types *; gzip_min_length 1;
        add_header Cache-Control $kiv_cache;
      }
    }
  }

With HTTPS, "listen 443 ssl http2;" lets the launcher download many files
over a single connection (HTTP/2).

and in launcher.conf: BaseURL=http://updates.example.com/client/kiv/current/win32

Exit status: 0 on success; 1 on any error (with the message on stderr);
2 for invalid options.
)";

// The help follows the locale (LANG): Portuguese for Portuguese, English,
// the README's language, otherwise.
const char* Help() {
  const std::vector<std::string> languages = kiv::UserUILanguages();
  return !languages.empty() && kiv::PrimaryLanguage(languages[0]) == "pt" ? kHelpPortuguese : kHelpEnglish;
}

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

constexpr char kPasswordVariable[] = "KIVPUBLISH_KEY_PASSWORD";

// The key's password: the environment variable, else the console; never an argument.
std::string KeyPassword(const std::string& prompt) {
  if (const char* value = std::getenv(kPasswordVariable)) return value;
  std::optional<std::string> typed = kiv::ReadPasswordFromConsole(prompt);
  if (!typed)
    throw kiv::ESigningError(std::string("a chave pede senha: defina ") + kPasswordVariable +
                             " ou rode kivpublish num terminal");
  return *typed;
}

int KeyGen(const std::string& secretPath) {
  std::string publicPath = secretPath;
  if (publicPath.size() > 4 && publicPath.compare(publicPath.size() - 4, 4, ".key") == 0)
    publicPath.resize(publicPath.size() - 4);
  publicPath += ".pub";
  try {
    std::string password;
    if (std::getenv(kPasswordVariable) != nullptr) {
      password = std::getenv(kPasswordVariable);
    } else {
      password = KeyPassword("Senha da nova chave (vazia: sem cifra): ");
      if (KeyPassword("Repita a senha: ") != password) throw kiv::ESigningError("as senhas não conferem");
    }
    const std::string line = kiv::GenerateMinisignKeyPair(secretPath, publicPath, password);
    std::cerr << "kivpublish: chave secreta " << (password.empty() ? "(sem cifra) " : "") << "em " << secretPath
              << ", chave pública em " << publicPath << "\n";
    std::cout << "UpdatePublicKey=" << line << "\n";
    return 0;
  } catch (const kiv::Exception& error) {
    std::cerr << "kivpublish: " << error.ClassName() << " " << error.Message() << "\n";
  }
  return 1;
}

}  // namespace

int Run(std::vector<std::string> arguments) {
  kiv::TPublishOptions options;
  bool quiet = false;
  std::string keygen;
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
      std::cout << Help();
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
    } else if (argument == "--precompress") {
      options.Precompress = true;
    } else if (argument == "--link" || argument.rfind("--link=", 0) == 0) {
      const std::string* link = value("--link");
      if (link == nullptr || link->empty()) return Usage("--link precisa do caminho do link servido");
      options.LiveLink = *link;
    } else if (argument == "--delta-from" || argument.rfind("--delta-from=", 0) == 0) {
      const std::string* folder = value("--delta-from");
      if (folder == nullptr || folder->empty()) return Usage("--delta-from precisa da pasta de uma versão publicada");
      options.DeltaFrom.push_back(*folder);
    } else if (argument == "--reproducible-jars") {
      options.ReproducibleJars = true;
    } else if (argument == "--launcher" || argument.rfind("--launcher=", 0) == 0) {
      const std::string* package = value("--launcher");
      if (package == nullptr || package->empty()) return Usage("--launcher precisa do pacote do lançador");
      options.LauncherPackage = *package;
    } else if (argument.rfind("--launcher-version", 0) == 0) {
      const std::string* version = value("--launcher-version");
      if (version == nullptr) return Usage("--launcher-version precisa de um valor");
      options.LauncherVersion = *version;
    } else if (argument.rfind("--sign", 0) == 0) {
      const std::string* key = value("--sign");
      if (key == nullptr || key->empty()) return Usage("--sign precisa do arquivo da chave secreta");
      options.SignKeyPath = *key;
    } else if (argument.rfind("--release", 0) == 0) {
      const std::string* release = value("--release");
      if (release == nullptr || release->empty() || release->size() > 19 ||
          release->find_first_not_of("0123456789") != std::string::npos)
        return Usage("--release precisa de um número inteiro");
      options.Release = std::stoull(*release);
    } else if (argument.rfind("--keygen", 0) == 0) {
      const std::string* key = value("--keygen");
      if (key == nullptr || key->empty()) return Usage("--keygen precisa do arquivo da chave secreta");
      keygen = *key;
    } else if (!argument.empty() && argument[0] == '-') {
      return Usage("opção desconhecida \"" + argument + "\"");
    } else if (options.ReleaseDir.empty()) {
      options.ReleaseDir = argument;
    } else {
      return Usage("mais de uma pasta dada");
    }
  }
  if (!keygen.empty()) {
    if (!options.ReleaseDir.empty() || !options.SignKeyPath.empty())
      return Usage("--keygen não publica; use-o sozinho");
    return KeyGen(keygen);
  }
  if (options.ReleaseDir.empty()) return Usage("falta a pasta da versão");
  if (options.Release && options.SignKeyPath.empty()) return Usage("--release só vale com --sign");
  options.SignKeyPassword = [] { return KeyPassword("Senha da chave secreta: "); };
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

int main(int argc, char** argv) {
  kiv::RestrictDllSearchToSystem();  // before the first call into a delay-loaded DLL
  return Run(kiv::ProgramArguments(argc, argv));
}
