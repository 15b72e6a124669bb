/*
 * Holds the Portuguese table of the tool texts and a map between names and TToolTexts fields built
 * from KIV_TOOL_MESSAGES, and routes every tool message through that map. When this unit's statics
 * are initialized, LookUpToolMessage is registered with AddMessageLookup. From then on, a message
 * name that matches a TToolTexts field is answered from the Portuguese table for a log, and
 * otherwise from the table of the primary language of the catalogue in use at that moment.
 * UseToolLanguage sets that language: it picks pt, es or en from the user's interface languages
 * and switches the launcher catalogue, which moves the tools' own texts and the texts looked up by
 * name together. ToolMessage turns a field pointer into a message named by that field, and
 * ToolTextList exposes any table in the shared order so that tables can be compared entry by
 * entry.
 */
#include "tooltexts.h"

#include <cstring>

#include "core/catalogue.h"
#include "platform/uilanguages.h"

namespace kiv {
namespace {

// The tools' texts as Portuguese-speaking publishers have always read them.
const TToolTexts kPortuguese{
    .tkivpackhelp = R"(Uso:
  kivpack --launcher LANCADOR.exe --config launcher.conf [--icon icon.png]
          [--splash splash.png] [--welcome welcome.png]
          [--messages IDIOMA.txt]... --output PACOTE.exe
  kivpack --show PACOTE.exe
  kivpack --template
  kivpack --help

Sem --show, grava em PACOTE.exe o executável do lançador seguido de um arquivo
ZIP (Deflate, deslocamentos contados a partir do início do arquivo ZIP) com
icon.png, splash.png, welcome.png (os que forem dados), launcher.conf e cada
catálogo de --messages.
Antes de gravar, lê o launcher.conf com as regras do próprio lançador e recusa:
  - um arquivo com BOM (marca de ordem de bytes) no início;
  - uma chave conhecida escondida por espaços em volta de "=" (ProgramName = X);
  - UniqueInstance que não seja true, false ou um número;
  - CheckUpdateProgramExitCode que não seja um inteiro de 32 bits;
  - falta de ProgramName, BaseURL, LauncherExecutablePath ou AppExecutablePath;
decodifica cada imagem PNG e recusa um catálogo ao qual falte uma mensagem,
que tenha uma mensagem que o lançador não conhece ou cujos marcadores (%s, %d
e sua ordem) difiram dos do texto em português, nomeando cada um. O nome do
arquivo de um catálogo é o seu idioma (fr.txt, pt-PT.txt). Depois de gravar, lê o pacote de volta com o
leitor do lançador. A gravação passa por um arquivo temporário ao lado do
destino: uma falha não deixa pacote pela metade.

Com --show, escreve na saída padrão o launcher.conf contido em PACOTE.exe.
Com --template, escreve o catálogo em inglês, o modelo de um novo.

Estado de saída: 0 sucesso, 1 erro, 2 uso incorreto.
)",
    .tkivpackseehelp = "(kivpack --help mostra o uso)",
    .tkivpackmissingvalue = "falta o valor de %s",
    .tkivpackunknownoption = "opção desconhecida: %s",
    .tkivpackshowalone = "--show não se combina com as opções de gravação",
    .tkivpackmissingoption = "falta %s",
    .tkivpackwritten = "pacote gravado em %s",
    .tkivpublishhelp = R"(Uso: kivpublish [opções] PASTA_DA_VERSAO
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
)",
    .tkivpublishseehelp = "Use kivpublish --help para ajuda.",
    .tkivpublisharchiveneeds = "--archive precisa de NOME.kivzip=PADRAO[,PADRAO...]",
    .tkivpublishlinkneeds = "--link precisa do caminho do link servido",
    .tkivpublishdeltaneeds = "--delta-from precisa da pasta de uma versão publicada",
    .tkivpublishlauncherneeds = "--launcher precisa do pacote do lançador",
    .tkivpublishversionneeds = "--launcher-version precisa de um valor",
    .tkivpublishsignneeds = "--sign precisa do arquivo da chave secreta",
    .tkivpublishreleaseneeds = "--release precisa de um número inteiro",
    .tkivpublishkeygenneeds = "--keygen precisa do arquivo da chave secreta",
    .tkivpublishunknownoption = "opção desconhecida \"%s\"",
    .tkivpublishtwofolders = "mais de uma pasta dada",
    .tkivpublishkeygenalone = "--keygen não publica; use-o sozinho",
    .tkivpublishnofolder = "falta a pasta da versão",
    .tkivpublishreleaseneedssign = "--release só vale com --sign",
    .tkivpublishkeypassword = "Senha da chave secreta: ",
    .tkivpublishnewkeypassword = "Senha da nova chave (vazia: sem cifra): ",
    .tkivpublishrepeatpassword = "Repita a senha: ",
    .tkivpublishpasswordsdiffer = "as senhas não conferem",
    .tkivpublishpasswordneeded = "a chave pede senha: defina %s ou rode kivpublish num terminal",
    .tkivpublishkeypair = "chave secreta %sem %s, chave pública em %s",
    .tkivpublishunencrypted = "(sem cifra) ",
    .tkivpacklauncherfile = "lançador %s",
    .tkivpacklauncherzip =
        "lançador %s: já termina com um arquivo ZIP (um pacote?); use o executável do lançador sem pacote",
    .tkivpacklaunchersigned =
        "lançador %s: já está assinado; monte o pacote com o executável sem assinatura e assine o pacote",
    .tkivpackbom =
        "launcher.conf: começa com a marca de ordem de bytes (BOM) do UTF-8, que o lançador leria como parte da "
        "primeira chave; salve o arquivo em UTF-8 sem BOM",
    .tkivpackspacedkey =
        "launcher.conf, linha %s: a chave %s não é reconhecida por causa dos espaços em volta de \"=\" (nome lido: "
        "\"%s\")",
    .tkivpackbadvalue = "launcher.conf, chave %s: %s",
    .tkivpackmissingkey = "launcher.conf: falta a chave %s (ou está vazia)",
    .tkivpackreadback = "verificação: %s lido do pacote difere do original",
    .tkivpacknoconf = "%s: o pacote não contém launcher.conf",
    .tkivpublishcannotwrite = "Não foi possível gravar \"%s\"",
    .tkivpublishbackslash = "contém \"\\\", que o lançador lê como separador",
    .tkivpublishmarker = "contém o marcador \"@kiv@\" da lista",
    .tkivpublishfoldernotfound = "Pasta da versão não encontrada: \"%s\"",
    .tkivpublishversionlength = "A versão do lançador deve ter 3 caracteres (por exemplo 1.0): \"%s\"",
    .tkivpublishnolink = "--link não é possível neste sistema: o Windows não troca um link de pasta num só passo",
    .tkivpublishnotalink =
        "\"%s\" não é um link simbólico: mova a pasta servida para outro nome e publique de novo com --link, que cria "
        "o link",
    .tkivpublishlinkserves = "\"%s\" já serve a pasta \"%s\": publique numa pasta nova, ao lado dela",
    .tkivpublishlauncherneedssign =
        "--launcher precisa de --sign: um lançador só adota o pacote com a assinatura do publicador",
    .tkivpublisharchivenamerefused = "Nome de arquivo compactado recusado \"%s\": %s",
    .tkivpublisharchivesuffix = "O nome do arquivo compactado deve terminar em .kivzip: \"%s\"",
    .tkivpublisharchivenopattern = "Nenhum padrão para o arquivo compactado \"%s\"",
    .tkivpublisharchiverepeated = "Arquivo compactado repetido: \"%s\"",
    .tkivpublishpathrefused = "Caminho recusado \"%s\": %s",
    .tkivpublishemptyfolder = "A pasta da versão não tem arquivos: \"%s\"",
    .tkivpublishcaseclash = "Nomes que diferem só em maiúsculas: \"%s\" e \"%s\"",
    .tkivpublishoutsidearchive =
        "\"%s\" não está abaixo da pasta do arquivo compactado \"%s\" (o lançador o extrai na pasta dele)",
    .tkivpublisharchivenofiles = "Nenhum arquivo corresponde aos padrões de \"%s\"",
    .tkivpublishjarfailed = "\"%s\" não pôde ser refeito (--reproducible-jars): %s",
    .tkivpublishcannotread = "Não foi possível ler \"%s\"",
    .tkivpublisharchivediffers = "Arquivo compactado \"%s\" lido de volta difere em \"%s\"",
    .tkivpublisharchiveincomplete = "Arquivo compactado \"%s\" lido de volta não tem todos os arquivos",
    .tkivpublishsignaturerelease = "%s não traz a publicação %s",
    .tkivpublishnotreadback = "%s não é lido de volta por inteiro",
    .tkivpublishcannotremovecopy = "Não foi possível remover a cópia comprimida antiga \"%s\"",
    .tkivpublishversioninfo = "VERSAOINFO lido de volta não indica a versão %s",
    .tkivpublishlistnotreadback = "SHA1SUMS gravado não é lido de volta por inteiro",
    .tkivpublishlistdiffers = "SHA1SUMS lido de volta difere na linha %s",
    .tkivpublishpackagerefused = "Pacote do lançador recusado \"%s\": %s",
    .tkivpublishpackagetoolarge = "grande demais para um pacote do lançador",
    .tkivpublishpackagenoversion = "não é um executável com recurso de versão (a compilação vem dele)",
    .tkivpublishpackageconfig = "a configuração embutida não permite iniciar: %s",
    .tkivpublishpackagenokey =
        "a configuração embutida não tem UpdatePublicKey; um lançador que o adotasse aceitaria listas sem assinatura",
    .tkivpublishcannotcreatefolder = "Não foi possível criar a pasta \"%s\"",
    .tkivpublishcannotcopypackage = "Não foi possível copiar o pacote para \"%s\"",
    .tkivpublishcopysize = "A cópia do pacote em \"%s\" não tem o tamanho do original",
    .tkivpublishsodium = "libsodium não pôde ser iniciada",
    .tkivpublishnotkeyfile = "\"%s\" não é um arquivo de chave do minisign",
    .tkivpublishscryptmemory = "memória insuficiente para derivar a chave da senha (scrypt)",
    .tkivpublishkeyexists = "\"%s\" já existe; não foi substituído",
    .tkivpublishnotsecretkey = "\"%s\" não é uma chave secreta do minisign (Ed25519)",
    .tkivpublishkeycipher = "\"%s\": chave secreta cifrada de um modo desconhecido",
    .tkivpublishwrongpassword = "senha errada para a chave secreta \"%s\"",
    .tkivpublishkeydamaged = "\"%s\": chave secreta danificada (soma de verificação)",
    .tkivpublishsignaturemismatch = "a assinatura gerada não confere",
    .tkivpublishzstdmemory = "sem memória para o compressor",
    .tkivpublishzstdlevel = "nível",
    .tkivpublishzstdsize = "tamanho",
    .tkivpublishzstdcompress = "compressão",
    .tkivpublishzstdwindow = "janela",
    .tkivpublishzstdprefix = "prefixo",
    .tkivpublishtoolarge = "\"%s\" é grande demais",
    .tkivpublishnotrelease = "\"%s\" não é uma versão publicada: sem SHA1SUMS legível",
    .tkivpublishchanged = "\"%s\" mudou durante a publicação",
    .tkivpublishjartwice = "a entrada \"%s\" aparece duas vezes",
    .tkivpublishjarunread = "a entrada \"%s\" não foi lida",
    .tkivpublishjardiffers = "o jar refeito difere do original",
    .tkivpublishgzipinit = "zlib: não foi possível comprimir \"%s\"",
    .tkivpublishgzipfailed = "zlib: falha ao comprimir \"%s\"",
    .tkivpublishcannotremove = "Não foi possível remover \"%s\"",
    .tkivpublishcopydiffers = "Cópia comprimida de \"%s\" lida de volta difere do arquivo",
    .tziptoolarge = "Arquivo compactado maior que 4 GiB",
    .tzipdeflateinit = "zlib: deflateInit2 falhou",
    .tzipdeflate = "zlib: deflate falhou",
    .tziptoomany = "Arquivos demais para um arquivo compactado",
    .tkivpublishreading = "Lendo a pasta %s",
    .tkivpublishjarrewritten = "Jar refeito de forma reproduzível: %s",
    .tkivpublishhashing = "Calculando SHA-1",
    .tkivpublishzipping = "Compactando %s",
    .tkivpublishchecking = "Conferindo o que foi gravado",
    .tkivpublishdeltas = "Calculando patches",
    .tkivpublishcompressing = "Comprimindo",
    .tkivpublisholdcopyremoved = "Cópia comprimida antiga removida: %s (publicação sem --precompress)",
    .tkivpublishlauncherpublished = "Lançador %s publicado em %s",
    .tkivpublishlistsigned = "SHA1SUMS assinado com a chave %s, publicação %s",
    .tkivpublisholdsignatureremoved = "SHA1SUMS.minisig anterior removido (publicação sem --sign)",
    .tkivpublishlinkswitched = "%s agora aponta para %s",
    .tkivpublishcompressedcopies = "%s cópias comprimidas (.gz): %s de %s bytes",
    .tkivpublishsummary = "Publicados %s arquivos (%s em %s arquivos compactados, %s patches)",
    .tkivpublishnopatch = "Sem patch para %s: %s",
    .tkivpublishnopatchmissing = "não está em %s",
    .tkivpublishnopatchlimit = "maior que o limite dos patches",
    .tkivpublishnopatchchanged = "o arquivo em %s não confere com a lista de lá",
    .tkivpublishnopatchlarge = "%s bytes, o arquivo inteiro comprimido tem %s",
    .tkivpublishpatch = "Patch de %s: %s bytes (arquivo: %s, comprimido: %s)",
    .tkivpacknotalanguage = "%s: o nome do arquivo não é uma etiqueta de idioma (fr.txt, pt-PT.txt)",
    .tkivpackcatalogueatline = "linha %s: %s",
    .tkivpackcataloguemissing = "falta a mensagem %s",
    .tkivpackcatalogueunknown = "a mensagem %s não é uma mensagem do lançador",
    .tkivpackcatalogueduplicate = "a mensagem %s aparece mais de uma vez",
    .tkivpackcatalogueplaceholders = "a mensagem %s tem os marcadores \"%s\" onde o texto em português tem \"%s\"",
    .tkivpacknotamessage = "não é uma mensagem (nome=texto): %s",
};

// Expands one name from KIV_TOOL_MESSAGES into its map entry: X(tkivpackhelp) becomes
// std::pair{"tkivpackhelp", &TToolTexts::tkivpackhelp}. The stringized name sits beside a pointer
// to the field of that same name, so the name string and its field cannot be spelled differently.
#define KIV_TOOL_MEMBER(name) std::pair{#name, &TToolTexts::name},
// Holds one entry per KIV_TOOL_MESSAGES name, in that list's order, built at compile time. It is
// the only link between a name string and a TToolTexts field, and LookUpToolMessage, ToolMessage
// and ToolTextList all walk it. A name added to the macro list gets its entry here without further
// change, but kPortuguese still needs a text for it, or that field stays nullptr.
constexpr std::pair<const char*, const char * TToolTexts::*> kMembers[] = {KIV_TOOL_MESSAGES(KIV_TOOL_MEMBER)};
#undef KIV_TOOL_MEMBER

// The tools' texts for a primary language: the one chosen is the launcher
// catalogue's in use, so the two never disagree and nothing else is kept.
const TToolTexts& TextsFor(const std::string& language) {
  // Compares the whole string, so the argument must already be a primary subtag. "pt" and "es"
  // select their tables, and everything else, "en" or any other value such as "de", falls to
  // English. A full tag such as "pt-BR" would also fall to English, which is why both callers pass
  // a PrimaryLanguage result or a ToolLanguage result.
  return language == "pt" ? kPortuguese : language == "es" ? SpanishToolTexts() : EnglishToolTexts();
}

// A tool message named by an error, looked up beside the launcher's catalogue
// (platform/messagetext.h).
const char* LookUpToolMessage(const char* name, TTextLanguage language) {
  // Searches linearly by exact name with strcmp, one comparison per kMembers entry. A prefix, or a
  // name that differs only in case, never matches.
  for (const auto& [each, member] : kMembers) {
    // The first match ends the search. The names are field names of one struct, which the compiler
    // forces to be distinct, so there is never a second match.
    if (std::strcmp(each, name) != 0) continue;
    // The table is chosen on every lookup, not once. A log always reads Portuguese. Any other use
    // reads in the primary language of CatalogueLanguage() at that moment. For example, after
    // UseToolLanguage chose "es", a name such as tkivpublishnofolder resolves to the Spanish
    // table's field.
    return (language == TTextLanguage::Log ? kPortuguese : TextsFor(PrimaryLanguage(CatalogueLanguage()))).*member;
  }
  // Returns nullptr when the name is none of the tool messages, for example a name from the
  // launcher's own catalogue. No tool table is read for such a name.
  return nullptr;
}
// Registers the lookup during this unit's static initialization. The comma operator first calls
// AddMessageLookup and then yields true. The bool exists only so that the call runs, and it is
// never read.
[[maybe_unused]] const bool toolMessagesLookUpHere = (AddMessageLookup(&LookUpToolMessage), true);

}  // namespace

// Returns the same object that LookUpToolMessage answers logs from, so a caller comparing tables
// sees exactly the Portuguese texts that logs carry.
const TToolTexts& PortugueseToolTexts() { return kPortuguese; }

// Returns the first match, not the best one. For {"de-DE", "es-MX", "pt-BR"}, "de" is skipped and
// "es" is returned, although Portuguese is also listed.
std::string ToolLanguage(const std::vector<std::string>& preferred) {
  for (const std::string& tag : preferred) {
    const std::string language = PrimaryLanguage(tag);
    // The result is always one of these three strings, which is what UseToolLanguage then hands to
    // BuiltInCatalogue and TextsFor.
    if (language == "pt" || language == "es" || language == "en") return language;
  }
  // Also reached for an empty list, so the tools always end up with a language.
  return "en";
}

// Until this runs, non-log tool messages follow whatever catalogue is in use. Each call switches
// the process-wide catalogue again, which changes every message looked up afterwards.
const TToolTexts& UseToolLanguage() {
  // The user's interface languages, most preferred first, are reduced to pt, es or en before any
  // catalogue or table is picked.
  const std::string language = ToolLanguage(UserUILanguages());
  // The launcher's messages the tools pass on speak the same language.
  UseCatalogue(*BuiltInCatalogue(language));
  // The catalogue is switched first because LookUpToolMessage picks its table through
  // CatalogueLanguage. That way, the table returned here and the texts of messages the libraries
  // name later come through TextsFor in the same language.
  return TextsFor(language);
}

// Maps a field pointer back to its name by comparing it with each kMembers entry. The result
// carries only that name and the arguments; no text is read from any table here.
TMessage ToolMessage(const char* TToolTexts::*message, std::initializer_list<TMessage> arguments) {
  // Every field has a distinct pointer, so the first equal member is the only one.
  for (const auto& [name, member] : kMembers)
    if (member == message) return TMessage::Named(name, arguments);
  // "?" is no field's name, so LookUpToolMessage answers nullptr for it.
  return TMessage::Named("?", arguments);  // unreachable: every member is in the list
}

// Each call builds a fresh list with one pair per kMembers entry. A field that a table leaves
// unset appears as nullptr, so a check can spot a missing text.
std::vector<std::pair<const char*, const char*>> ToolTextList(const TToolTexts& texts) {
  std::vector<std::pair<const char*, const char*>> list;
  // Every table is listed in the same order, so two lists can be compared pair by pair at the same
  // index, the names matching by construction.
  for (const auto& [name, member] : kMembers) list.emplace_back(name, texts.*member);
  // The list copies the table's char pointers, not the texts they point to.
  return list;
}

}  // namespace kiv
