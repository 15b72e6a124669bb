/*
 * Holds the launcher's Portuguese message catalogue and the tables that let every message be
 * reached by name, by index or by a global reference. One list macro, KIV_MESSAGES, expands into
 * each table in the same order, so a message's index is the same in the active texts, the member
 * pointers and the names. Each global message name is a reference into the active table, so
 * UseMessageTexts switches all of them at once, and a name's address gives back its index for
 * MessageOf and PortugueseText. Lower layers reach the same texts through the lookup registered
 * with AddMessageLookup, and FormatStr fills a text's first "%s".
 */
#include "core/resources.h"

#include <algorithm>

#include "platform/messagetext.h"

namespace kiv {
namespace {

// The launcher's own texts, letter for letter.
constexpr TCatalogueTexts kPortuguese{
    .sinstallinprogress = "Instalação em andamento...",
    .sinstallcomplete = "Instalação completa.",
    .screatedirectories = "Pasta \"%s\" não existe. Deseja criá-la?",
    .sfailedtoinstall = "Não foi possível continuar a instalação. Erro: %s",
    .scancelinstallationquestion = "Deseja realmente cancelar a instalação?",
    .scamposobrigatorios = "Campo obrigatório %s não preenchido",
    .supdateinprogress = "Atualizando...",
    .supdatefailed = "Não foi possivel completar a atualização do sistema.  Erro: %s",
    .sstartapplicationfailed = "Não foi possivel iniciar a aplicação. Erro: %s",
    .skillpreviousapplication = "Já existe uma instância do %s sendo executada. Deseja encerrá-la?",
    .smsger0043 =
        "Não foi possível estabelecer comunicação com o KIV Server. Deseja rever as configurações ?",
    .satualizelauncher =
        "O programa de instalação do Talvor KIV está desatualizado.\r\n"
        "É recomendado o download do instalador mais recente.\r\n"
        "Deseja continuar com a versão desatualizada ?",
    .screatingdirectories = "Criando pastas da instalação...",
    .sdownloadingversionfiles = "Baixando arquivos de versão...",
    .sdownloaddescriptorfailed = "Download do arquivo de versão falhou. Erro do servidor: %s",
    .sloadingversionfiles = "Carregando arquivo de versão...",
    .scomparinglocalfiles = "Comparando arquivos locais...",
    .sfilestoheld = "Arquivos inalterados: ",
    .sfilestoinstantaneousupgrade = "Arquivos de atualização já disponíveis: ",
    .sfilestodownload = "Arquivos que serão baixados: ",
    .sfilestodelete = "Arquivos que serão apagados: ",
    .scopyinginstantaneousupgradefiles = "Copiando arquivos de arquivos de atualização já disponíveis...",
    .scopyingfile = "Copiando arquivo: ",
    .sfilecopied = "Arquivo copiado: ",
    .sdownloadingapplicationfiles = "Baixando arquivos...",
    .sdownloadingfile = "Baixando arquivo: ",
    .sfiledownloaded = "Arquivo baixado: ",
    .sdeletingunusedapplicationfiles = "Apagando arquivos que não serão mais usados...",
    .sdeletingfile = "Apagando arquivo: ",
    .sfiledeleted = "Arquivo apagado: ",
    .sunwritablelistedname = "Lista de arquivos recusada: o Windows não pode gravar o arquivo listado %s",
    // The size shown for a list the server answered "not modified" to (the local one stands).
    .slistunchanged = "sem alterações",
    // The running client could not be ended: the program name, then the error.
    .skillpreviousapplicationfailed =
        "Não foi possível encerrar a instância do %s que está em execução, por isso a atualização não pode ser feita "
        "agora. Erro: %s",
    .slistsignaturemissing =
        "A lista de arquivos do servidor veio sem assinatura (SHA1SUMS.minisig) e foi recusada: %s",
    .slistsignatureinvalid =
        "A assinatura da lista de arquivos do servidor não confere com a chave do publicador; a lista foi recusada: %s",
    .slistreleaseolder =
        "A lista de arquivos do servidor é de uma publicação mais antiga que a já instalada e foi recusada: %s",
    .sduplicatelistedname = "Lista de arquivos recusada: o arquivo %s aparece nela mais de uma vez",
    .snotenoughspace =
        "Espaço insuficiente em disco para a atualização em %s: são necessários %s, há %s livres",
    .swaitingforotherupdate = "Aguardando o fim de outra atualização desta instalação...",
    .sfolderbusy =
        "A pasta %s está sendo atualizada por outra execução do launcher (talvez de outro usuário); tente novamente em "
        "alguns instantes",
    .splacingfiles = "Instalando os arquivos da nova versão...",
    .sfinishingcutupdate = "Concluindo a atualização interrompida...",
    .splacementrolledback = "A nova versão não pôde ser instalada; a versão anterior foi mantida. %s",
    .splacementheld =
        "%s\n\nFeche o programa que usa o arquivo e tente novamente, ou inicie a versão atual.",
    .srefetchinglist =
        "Um arquivo recebido não confere com a lista de arquivos; baixando a lista novamente...",
    .spatchingfile = "Aplicando patch: ",
    .sfilepatched = "Arquivo atualizado por patch: ",
    .spatchnotused = "Patch não usado, baixando o arquivo inteiro: ",
    .spatchindexnotused = "Patches não usados, arquivos baixados inteiros: ",
    // The file, then the length its publication gives.
    .sfilelongerthanpublished =
        "O servidor enviou mais que o tamanho publicado do arquivo %s (%s); o download foi interrompido e a versão "
        "instalada não foi alterada",
    // The file, the bytes received, then the length its publication gives.
    .sfileshorterthanpublished =
        "O servidor enviou o arquivo %s incompleto (%s de %s publicados); a versão instalada não foi alterada",
    // Bytes downloaded so far, then the bytes of the whole download.
    .sbytesdownloaded = "%s de %s",
    .spublishedsizesnotused = "Tamanhos publicados não usados: ",
    // The folder, the bytes about to be written, then the free space kept.
    .sreservewouldbebreached =
        "Espaço insuficiente em disco para a atualização em %s: mais %s deixariam menos de %s livres (a publicação não "
        "informa o tamanho dos arquivos)",

    .suninstallconfirm = "Deseja realmente remover o %s e todos os seus arquivos deste computador?",
    .suninstallkeepuserdata =
        "Deseja manter os dados do usuário (configurações, bases locais e registros)?\r\n"
        "Escolha \"Não\" para apagá-los também.",
    .suninstallnothing = "O %s não está instalado neste computador. Não há nada a remover.",
    .suninstallcomplete = "O %s foi removido deste computador.",
    .suninstallfailed =
        "Não foi possível concluir a remoção. Erro: %s\r\n"
        "Feche os programas que usam os arquivos e execute a desinstalação novamente.",
    .suninstallclientrunning = "A aplicação continua em execução; a remoção foi cancelada.",
    .suninstallneedsadmin = "A desinstalação precisa ser executada como administrador. Erro: %s",
    .ssetupusage =
        "Opções:\n"
        "  /S                 instalação silenciosa, sem janelas\n"
        "  /PROXY=host:porta  proxy manual (opcional)\n"
        "  /PROXYUSER=usuario /PROXYPASS=senha  autenticação do proxy (opcional)\n"
        "  /NODESKTOP         não criar o ícone na área de trabalho\n"
        "  /LOG=arquivo       registro da instalação silenciosa\n"
        "  /ALLUSERS          instala para todos os usuários do computador\n"
        "  /CURRENTUSER       instala somente para o usuário atual, sem direitos de administrador\n"
        "                     (sem nenhuma das duas: a escolha do pacote; se ele deixa escolher,\n"
        "                     todos os usuários quando executado como administrador)\n"
        "  /D=pasta           pasta de instalação; sempre a última opção, vai até o fim da linha\n"
        "  /uninstall [/S]    remove a instalação (/S: sem perguntas, mantém os dados do usuário);\n"
        "                     com /ALLUSERS ou /CURRENTUSER, a daquele modo quando há as duas\n"
        "  /?                 mostra estas opções\n"
        "Código de saída: 0 sucesso; diferente de 0 falha, com o motivo no registro e na saída de erro.\n",
    .ssetupinvalidproxy = "Proxy inválido (use /PROXY=servidor:porta): ",
    .ssetupunknownoption = "Opção desconhecida: ",
    .ssetupinvalidinternaloption = "Opção interna inválida",
    .ssetupuninstallonlysilent = "/uninstall aceita apenas /S, /ALLUSERS e /CURRENTUSER",
    .ssetupproxyuserneedsproxy = "/PROXYUSER e /PROXYPASS exigem /PROXY",
    .ssetupoptionsneedsilent = "Estas opções exigem /S",
    .sinstallneedsadmin = "A instalação precisa ser executada como administrador. Erro: %s",
    .ssetupscopeconflict = "/ALLUSERS e /CURRENTUSER não podem ser usadas juntas",
    .ssetupscopeuseronly = "Este programa só pode ser instalado para o usuário atual (/CURRENTUSER)",
    .ssetupscopemachineonly = "Este programa só pode ser instalado para todos os usuários (/ALLUSERS)",

    .ssummarydownloadfrom = "Baixar aplicação de: ",
    .ssummarylauncherfolder = "Instalar lançador na pasta: ",
    .ssummaryappfolder = "Instalar aplicação na pasta: ",
    .ssummaryfolder = "Instalar na pasta: ",
    .ssummarymenuentries = "Criar entradas no menu do sistema; ",
    .ssummarydesktopicon = "Criar ícone na área de trabalho; ",
    .ssummarymanualproxy = "Configuração manual de proxy: ",
    .ssummaryproxyserver = "Servidor: ",
    .ssummaryproxyport = "Porta   : ",
    .ssummaryproxyuser = "Usuario : ",
    .ssummarynoproxy = "Sem proxy",
    .ssavingproxyconfiguration = "Salvando arquivo de configuração de proxy...",
    .sdeletingproxyconfiguration = "Excluindo arquivo de configuração de proxy...",
    .sinstallsucceeded = "Aplicação instalada com sucesso!",
    .sinstallfailedreport = "Instalação da aplicação falhou!",
    .sclickfinish = "Clique em \"Finalizar\" para encerrar o instalador.",
    .sselectfolder = "Selecionar Pasta",
    .sinstallscopegroup = "Instalar para",
    .sinstallscopeallusers = "Todos os usuários deste computador",
    .sinstallscopecurrentuser = "Somente para mim (sem direitos de administrador)",
    .ssummaryallusers = "Instalar para todos os usuários do computador; ",
    .ssummarycurrentuser = "Instalar somente para o usuário atual; ",
    .sproxytitle = "Acesso à Internet",
    .sproxysubtitle = "Preencha os campos dos parâmetros de configuração",
    .sdetectingproxy = "Detectando o proxy nas configurações do Windows...",
    .swaitingproxydetection = "Aguardando a detecção do proxy para continuar...",

    .sconfirmationtitle = "Confirmação",
    .serrortitle = "Erro",
    .swarningtitle = "Atenção",
    .syesbutton = "Sim",
    .snobutton = "Não",
    .snobuttonplain = "Nao",
    .sokbutton = "OK",
    .sokbuttonwarning = "Ok",
    .sretrybutton = "Tentar novamente",
    .sgiveupbutton = "Desistir",
    .sstartcurrentbutton = "Iniciar a versão atual",
    .sfileinuse = "O arquivo \"%s\" está em uso por %s.",
    .sfileholder = "%s (processo %s)",
    .sfilelocked = "O arquivo \"%s\" está bloqueado por outro programa ou é somente leitura.",
    .sfilereadonlyforeign =
        "O arquivo \"%s\" é somente leitura e pertence a outro usuário; só esse usuário ou um administrador pode "
        "liberá-lo.",
    .sfileimmutable =
        "O arquivo \"%s\" está marcado como imutável e não pode ser substituído nem apagado até que um administrador "
        "retire essa marca.",
    .swizardcaption = "KIV Desktop - Setup Wizard",
    .swelcometitle = "Bem vindo ao assistente de instalação do KIV.",
    .swelcomemessage =
        "Este assistente de instalação irá instalar o KIV no computador.\r\n\r\n"
        "Clique em \"Próximo\" para continuar ou \"Cancelar\" para sair do assistente.",
    .sinstallparamstitle = "Parâmetros de Instalação",
    .sinstallparamssubtitle = "Preencha os campos dos parâmetros de instalação.",
    .sinstalldirlabel = "Instalar em:",
    .sinstalloptionsgroup = "Opções de Instalação",
    .screatedesktopicon = "Criar um ícone na área de trabalho.",
    .ssummarytitle = "Sumário da instalação",
    .ssummarysubtitle = "A instalação executará os seguintes passos:",
    .sprogresstitle = "Instalando a aplicação.",
    .sprogresssubtitle = "A aplicação está sendo instalada.",
    .sreadytoinstall = "Pronto para instalar...",
    .sreporttitle = "Relatório de Instalação",
    .sreportsubtitle = "Preencha os campos dos parâmetros de instalação.",
    .sbackbutton = "&Anterior",
    .snextbutton = "&Próximo",
    .sinstallbutton = "&Instalar",
    .scancelbutton = "&Cancelar",
    .sfinishbutton = "&Finalizar",
    .sproxywindowcaption = "KIV Desktop - Configuração de Proxy",
    .sconfirmbutton = "Confirmar",
    .snoproxyoption = "Sem proxy",
    .smanualproxyoption = "Configuração manual de proxy",
    .sproxyserverfield = "Servidor",
    .sproxyportfield = "Porta",
    .sproxyuserfield = "Usuário",
    .sproxypasswordfield = "Senha",
    .sdetectednoproxy = "Detectado: nenhum proxy nas configurações do Windows",
    // The proxy as sdescribedproxy or sdirectconnection.
    .sdetectedproxy = "Detectado: %s (configuração do Windows)",
    .sdirectconnection = "conexão direta",
    // "host:port".
    .sdescribedproxy = "proxy %s",
    // The automatic configuration script's address.
    .sautoconfignoanswer = "Configuração automática (%s) sem resposta",
    .ssilentlogerror = "ERRO: ",
    // The exit code.
    .ssilentlognotinstalled = "Resultado: instalação não realizada (código de saída %s)",
    // The program, the launcher's version, then the server.
    .ssilentlogstart = "Instalação silenciosa de %s, lançador %s, servidor %s",
    .ssilentinvalidfolder = "Pasta de instalação inválida (informe um caminho completo): ",
    .ssilentlogcurrentuser = "Instalação somente para o usuário atual",
    .ssilentlogallusers = "Instalação para todos os usuários",
    // Follows ssilentlogcurrentuser or ssilentlogallusers: the launcher's folder, then the application's.
    .ssilentlogfolders = "; pasta do lançador: %s; pasta da aplicação: %s",
    .ssilentlogproxy = "Proxy: ",
    .ssilentlogproxyuser = ", usuário ",
    .ssilentlogcheckingversion = "Verificando a versão do lançador...",
    .ssilentlogotherversion = "Aviso: o servidor indica outra versão do lançador; a instalação continua com esta.",
    .ssilentloginstalled = "Resultado: aplicação instalada com sucesso (código de saída 0)",
    .sinstallfoldermissing = "Pasta de instalação não informada",
    .sappfoldernotremovable = "Pasta da aplicação não pode ser removida: ",
    .scannotdeletefile = "Não foi possível apagar o arquivo ",
    .sexceptionheading = "Program exception! \r\nStacktrace:\r\n\r\n",
    .sexceptionclass = "Exception class: ",
    .sexceptionmessage = "Message: ",
    .sselectfoldertitle = "Selecionar Pasta",
    .scheckingstagedfiles = "Conferindo os arquivos da nova versão já baixados...",
    .sstagedlistoffline = "Servidor fora de alcance: instalando a versão baixada enquanto a aplicação estava aberta",
    .ssilentlogupgradecurrentuser = "Atualização da instalação existente somente para o usuário atual",
    .ssilentlogupgradeallusers = "Atualização da instalação existente para todos os usuários",
    .ssilentlogkeptproxy = "Sem proxy; a configuração de proxy da instalação é mantida",
    .scannotmove = "Não foi possível mover \"%s\" para \"%s\"",
    .scannotreplace = "Não foi possível substituir \"%s\"",
    .scannotcopy = "Não foi possível copiar \"%s\" para \"%s\"",
    .scannotdelete = "Não foi possível apagar \"%s\"",
    .scannotrename = "Não foi possível renomear \"%s\" para \"%s\"",
    .scannotopenfile = "Não foi possível abrir o arquivo \"%s\"",
    .scannotcreatefile = "Não foi possível criar o arquivo \"%s\"",
    .scannotwritefile = "Não foi possível gravar o arquivo \"%s\"",
    .scannotreadfile = "Não foi possível ler o arquivo \"%s\"",
    .scannotsavefile = "Não foi possível salvar no disco \"%s\"",
    .sstreamreaderror = "Stream read error",
    .sstreamwriteerror = "Stream write error",
    .sstreamseekerror = "Stream seek error",
    .sinvalidstreamposition = "Invalid stream position",
    .scannotopenfolder = "Não foi possível abrir a pasta \"%s\"",
    .scannotcreatefolder = "Não foi possível criar a pasta \"%s\"",
    .snotafolder = "\"%s\" não é uma pasta",
    .sinvalidpath = "Caminho inválido \"%s\"",
    .sfolderchangedwhileread = "Não foi possível abrir a pasta \"%s\": \"%s\" mudou enquanto era lido",
    .slinkedfolder = "A pasta \"%s\" é um link (%s) criado por outro usuário; por segurança o launcher não a usa.",
    .slinkedfolderowner =
        "A pasta \"%s\" não é usada: \"%s\" é um link simbólico criado por outro usuário (uid %s), que poderia levar a "
        "atualização a gravar ou apagar arquivos fora da pasta da aplicação.",
    .snotasymlink = "\"%s\" não é um link simbólico",
    .scannotcreatelink = "Não foi possível criar o link \"%s\"",
    .scannotswitchlink = "Não é possível trocar \"%s\" num só passo no Windows",
    .scannotstart = "Não foi possível iniciar \"%s\"",
    .scannotstartadmin = "Não foi possível iniciar \"%s\" como administrador",
    .scannotprepareprocess = "Não foi possível preparar o início de um programa",
    .scannotwaitprocess = "Não foi possível aguardar o fim de um programa",
    .scannotreadexitcode = "Não foi possível ler o código de saída de um programa",
    .scannotendprocess = "Não foi possível encerrar o processo %s",
    .scannotopenlockfile = "Não foi possível abrir o arquivo de bloqueio \"%s\"",
    .scannotlock = "Não foi possível bloquear \"%s\"",
    .stempfoldermissing = "Não foi possível encontrar a pasta temporária",
    .scannotcreatetempfolder = "Não foi possível criar uma pasta em \"%s\"",
    .scannotcopylaunchertemp = "Não foi possível copiar o launcher para a pasta temporária",
    .scannotstartremoval = "Não foi possível iniciar a remoção do launcher",
    .sregistrykeynotcreated = "Não foi possível criar a chave do registro \"%s\"",
    .sregistrykeynotdeleted = "Não foi possível apagar a chave do registro \"%s\"",
    .sregistryvaluenotset = "Não foi possível gravar o valor do registro \"%s\"",
    .sregistryvaluetype = "O valor do registro \"%s\" não é do tipo esperado",
    .scannotcreateshortcut = "Não foi possível criar o atalho \"%s\"",
    .sshortcutnofolder = "Não foi possível criar o atalho \"%s\": o Windows não informou a pasta dele",
    .siconpictureempty = "A imagem do ícone está vazia",
    .scannotwriteicon = "Não foi possível gravar o arquivo de ícone \"%s\"",
    .sunknownpicture = "Formato de imagem desconhecido: %s",
    .stransfercancelled = "transferência cancelada",
    .szipnotfound = "Embedded ZIP file not Found",
    .szipcorrupt = "Corrupt ZIP file %s",
    .szipcrc = "Invalid CRC checksum while unzipping %s",
    .szipmethod = "Unsupported compression format %s",
    .szipdataerror = "Decompression error: %s",
    .sinvalidboolean = "\"%s\" is not a valid boolean.",
    .sinvalidinteger = "\"%s\" is an invalid integer",
    .sconfignotfound = "launcher.conf não encontrado no arquivo ZIP embutido de %s",
    .sconfignegative = "%s: \"%s\" é negativo",
    .sconfiginstallscope = "InstallScope: \"%s\" não é machine, user nem ask",
    .sconfigonlyadmin = "OnlyAdmin=true só combina com InstallScope=machine",
    .sconfignofolder = "Não foi possível determinar a pasta %s",
    .scannotcreatelogfolder = "Não foi possível criar a pasta de log \"%s\"",
    .scannotopenlogfile = "Não foi possível abrir o arquivo de log \"%s\"",
    .sfolderinplaceoffile = "A pasta \"%s\" está no lugar de um arquivo da versão anterior",
    .sfileinplaceoffolder = "O arquivo \"%s\" está no lugar de uma pasta da nova versão",
    .slinkinplaceoffile = "O link \"%s\" está no lugar de um arquivo da nova versão e não pôde ser apagado",
    .sfullfolderinplaceoffile = "A pasta \"%s\" está no lugar de um arquivo da nova versão e não está vazia",
    .sfileinthewaykept =
        "O arquivo \"%s\" está no lugar de \"%s\" da nova versão e não é apagado: é um arquivo listado ou protegido "
        "pelos padrões ignorados",
    .sfiledigestmismatch =
        "O arquivo \"%s\" recebido do servidor não confere com a lista de arquivos: SHA-1 esperado %s, obtido %s",
    .sarchivemissesfile = "O arquivo \"%s\" listado não veio no arquivo compactado \"%s\"",
    .spatchwrongsize = "o patch não tem o tamanho do índice",
    .spatchdigestmismatch = "o resultado não confere com a lista: SHA-1 esperado %s, obtido %s",
    .slistedlaunchername = "Lista de arquivos recusada: o nome \"%s\" é do launcher",
    .sstagingcancelled = "preparação da versão baixada interrompida",
    .swriteoutsidefolder = "Não foi possível gravar \"%s\" fora de \"%s\"",
    .sinvalidproxyport = "Porta de proxy inválida \"%s\"",
    .sresponsetoolarge = "%s resposta maior que o limite de %s bytes; transferência interrompida",
    .sencodedcontinuation = "%s Content-Encoding: %s numa continuação pedida sem codificação",
    .ssodiumnotstarted = "libsodium não pôde ser iniciada",
    .sacceptedreleaseunreadable = "o número da publicação já aceita (\"%s\") não pôde ser lido: %s",
    .sfiletoolarge = "arquivo grande demais",
    .snoreleasenumber = "não traz release:N",
    .ssignedbyotherkey = "assinada com a chave %s, esperada a chave %s",
    .ssignaturenotmatchinglist = "a assinatura não corresponde ao conteúdo de SHA1SUMS",
    .strustedcommentnotsigned = "o comentário confiável não confere com a assinatura global",
    .strustedcommentnorelease = "o comentário confiável não traz o número da publicação (release:N)",
    .sreleasebelowaccepted = "publicação %s, já aceita a %s",
    .spathempty = "caminho vazio",
    .spathstartsseparator = "começa com um separador",
    .spathhascolon = "contém \":\" (letra de unidade ou fluxo de dados)",
    .spathhascontrol = "contém caracteres de controle",
    .spathemptysegment = "contém um segmento vazio",
    .spathdotsegment = "contém um segmento \"%s\"",
    .spathforbiddenchar = "contém um caractere proibido no Windows (<>\"|?*)",
    .spathtrailingdot = "tem um nome terminado em ponto ou espaço: \"%s\"",
    .spathdevicename = "usa o nome reservado de dispositivo do Windows \"%s\"",
    .slistedfile = "arquivo listado",
    .slistedarchive = "arquivo compactado listado",
    .sarchiveentry = "entrada do arquivo compactado %s",
    .spathrefused = "Caminho recusado (%s): \"%s\" %s; nada fora da pasta da aplicação é gravado ou apagado.",
    .spathislink = "Caminho recusado (%s): \"%s\" é um link simbólico; nada fora da pasta da aplicação é gravado ou apagado.",
    .spathwindowsalias = "Caminho recusado (%s): \"%s\" %s, e o Windows o gravaria como o arquivo listado \"%s\"; nada do arquivo compactado é gravado.",
    .spaththroughlink = "Caminho recusado (arquivo listado): \"%s\" passa por um link que leva para fora da pasta da aplicação; nada é gravado através dele.",
    .slistnotkivzip = "Lista de arquivos recusada: o arquivo compactado \"%s\" que traz \"%s\" não é um arquivo .kivzip; o launcher só descompacta arquivos .kivzip",
    .slistbadline = "Lista de arquivos malformada: a linha %s não é uma linha de SHA-1 e caminho",
    .slistunreadable = "Lista de arquivos ilegível",
    .slistempty = "Lista de arquivos malformada: nenhum arquivo listado",
    .sminisignnotbase64 = "%s não está no formato do minisign (base64 de %s bytes)",
    .sminisignpublickey = "Chave pública",
    .sminisignsignature = "Assinatura",
    .sminisignglobalsignature = "Assinatura global",
    .sminisignkeylines = "Chave pública do minisign com mais de uma linha de chave",
    .sminisignkeyempty = "Chave pública do minisign vazia",
    .sminisignkeyalgorithm = "Chave pública do minisign de algoritmo desconhecido (esperado Ed25519)",
    .sminisignsignatureform = "Assinatura fora do formato do minisign (quatro linhas com comentários)",
    .sminisignsignaturelines = "Assinatura com linhas a mais",
    .sminisignsignaturealgorithm = "Assinatura de algoritmo desconhecido (esperado Ed25519)",
    .szipentry = "A entrada \"%s\"",
    .szipentryofarchive = "A entrada \"%s\" do arquivo compactado %s",
    .szipentrypastsize = "%s passa do tamanho declarado de %s bytes",
    .szipentryothername = "%s tem outro nome no cabeçalho local: \"%s\"",
    .szipentrytoolarge = "%s declara %s bytes, acima do limite de %s bytes por entrada",
    .sjunction = "junção",
    .ssymboliclink = "link simbólico",
    .sreparsepoint = "ponto de nova análise",
    .sinvalidlength = "\"%s\" is not a valid integer value",
    .sfileheldby = "%s; em uso por %s",
    .spatchbasetoolarge = "base maior que o limite dos patches",
    .spatchnotzstd = "não é um patch zstd",
    .spatchnoresultsize = "o patch não diz o tamanho do resultado",
    .spatchresulttoolarge = "resultado maior que o limite dos patches",
    .spatchnomemory = "sem memória para o descompressor",
    .spatchdataafterend = "dados depois do fim do patch",
    .spatchcut = "patch cortado",
    .spatchresultwrongsize = "o resultado não tem o tamanho anunciado",
};

// The message names read through this table. It is process-wide because the
// names are plain globals read from every layer, and the language is chosen
// once, at start, before any window or log line; it holds Portuguese from
// the first instruction (constant initialisation), so nothing ever reads a
// null text.
#define KIV_PORTUGUESE_TEXT(name) kPortuguese.name,
// Slot i holds the text of the i-th KIV_MESSAGES entry; UseMessageTexts overwrites the slots in
// place and never moves the array, and the name references defined below are bound to those slots.
constinit const char* activeTexts[kMessageCount] = {KIV_MESSAGES(KIV_PORTUGUESE_TEXT)};
#undef KIV_PORTUGUESE_TEXT

// A pointer to each TCatalogueTexts field, in list order, turns an index into a field, so TextOf
// can read any catalogue by index and not only the active one.
#define KIV_MESSAGE_MEMBER(name) &TCatalogueTexts::name,
// An array of pointers to TCatalogueTexts members of type const char*; texts.*kMembers[i] picks
// field i of a given table.
constexpr const char* TCatalogueTexts::* kMembers[kMessageCount] = {KIV_MESSAGES(KIV_MESSAGE_MEMBER)};
#undef KIV_MESSAGE_MEMBER

// #name turns each entry into its spelling, such as "sokbutton", which MessageName returns and
// MessageIndex searches for.
#define KIV_MESSAGE_NAME(name) #name,
// Fixed at compile time; unlike activeTexts, the spellings never change when another language is
// installed.
constexpr const char* kNames[kMessageCount] = {KIV_MESSAGES(KIV_MESSAGE_NAME)};
#undef KIV_MESSAGE_NAME

}  // namespace

// Each name is bound to its slot through the enumerator TMessageId::name, so that enumeration must
// follow the KIV_MESSAGES order for a name to reach its own text. Because a name is a reference
// and not a copy, reading it after UseMessageTexts yields the newly installed text.
#define KIV_MESSAGE_DEFINE(name) const char* const& name = activeTexts[static_cast<int>(TMessageId::name)];
// These definitions sit in kiv itself, outside the unnamed namespace, so code in other files can
// use the names.
KIV_MESSAGES(KIV_MESSAGE_DEFINE)
#undef KIV_MESSAGE_DEFINE

namespace {

// The layers below the catalogue name their messages (platform/messagetext.h):
// they read the catalogue in use from the start of the program on.
const char* LookUpMessage(const char* name, TTextLanguage language) {
  const int index = MessageIndex(name);
  // A name outside the catalogue gives -1, and the lookup answers nullptr.
  if (index < 0) return nullptr;
  // The Log language always reads the Portuguese table, whatever UseMessageTexts installed, so log
  // text stays in one language while the screen may use another; every other language reads the
  // active slot.
  return language == TTextLanguage::Log ? TextOf(kPortuguese, index) : activeTexts[index];
}
// The comma expression calls AddMessageLookup during this file's static initialisation and stores
// true; nothing reads the variable, hence [[maybe_unused]].
[[maybe_unused]] const bool lowerLayersLookUpHere = (AddMessageLookup(&LookUpMessage), true);

}  // namespace

// The compile-time table itself, unaffected by UseMessageTexts.
const TCatalogueTexts& PortugueseTexts() { return kPortuguese; }

// index must lie between 0 and kMessageCount - 1, and nothing here checks it; a -1 from
// MessageIndex has to be rejected before it gets here, as LookUpMessage does.
const char* TextOf(const TCatalogueTexts& texts, int index) { return texts.*kMembers[index]; }

// Same range as TextOf; MessageIndex maps the returned spelling back to the same index.
const char* MessageName(int index) { return kNames[index]; }

int MessageIndex(const std::string& name) {
  // A linear search that compares each name as a std::string, so its cost grows with the
  // catalogue. Names cannot repeat, since each one also defines a variable, so the first match is
  // the only one.
  const auto found = std::find(std::begin(kNames), std::end(kNames), name);
  // The position in kNames is the message index; an unknown spelling gives -1.
  return found == std::end(kNames) ? -1 : static_cast<int>(found - std::begin(kNames));
}

namespace {

// A name is a reference into activeTexts: its place there is its index.
int IndexOf(const char* const& message) { return static_cast<int>(&message - activeTexts); }

}  // namespace

// message must be one of the name references defined above, since IndexOf subtracts activeTexts
// from its address. PortugueseText(sokbutton) thus gives "OK" even after another language was
// installed.
const char* PortugueseText(const char* const& message) { return TextOf(kPortuguese, IndexOf(message)); }

TMessage MessageOf(const char* const& message, std::initializer_list<TMessage> arguments) {
  // The message is kept by its name together with its arguments, not as text, and the arguments
  // may themselves be named messages, as DecodeExactly in minisign.cpp passes them.
  return TMessage::Named(MessageName(IndexOf(message)), arguments);
}

// texts must hold kMessageCount pointers in KIV_MESSAGES order. They are copied into the existing
// slots, so every name reference and LookUpMessage see them at once, while the Log language still
// reads Portuguese.
void UseMessageTexts(const char* const* texts) { std::copy(texts, texts + kMessageCount, activeTexts); }

// Only the first "%s" is filled: FormatStr("%s de %s", "5") gives "5 de %s". A pattern without
// "%s" comes back unchanged, and a "%s" inside the argument stays as it is, because the search is
// not repeated.
std::string FormatStr(const std::string& pattern, const std::string& argument) {
  std::string result = pattern;
  const std::string::size_type at = result.find("%s");
  if (at != std::string::npos) result.replace(at, 2, argument);
  return result;
}

}  // namespace kiv
