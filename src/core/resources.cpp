#include "core/resources.h"

namespace kiv {

const char* const sinstallinprogress = "Instalação em andamento...";
const char* const sinstallcomplete = "Instalação completa.";
const char* const screatedirectories = "Pasta \"%s\" não existe. Deseja criá-la?";
const char* const sfailedtoinstall = "Não foi possível continuar a instalação. Erro: %s";
const char* const scancelinstallationquestion = "Deseja realmente cancelar a instalação?";
const char* const scamposobrigatorios = "Campo obrigatório %s não preenchido";
const char* const supdateinprogress = "Atualizando...";
const char* const supdatefailed = "Não foi possivel completar a atualização do sistema.  Erro: %s";
const char* const sstartapplicationfailed = "Não foi possivel iniciar a aplicação. Erro: %s";
const char* const skillpreviousapplication = "Já existe uma instância do %s sendo executada. Deseja encerrá-la?";
const char* const smsger0043 =
    "Não foi possível estabelecer comunicação com o KIV Server. Deseja rever as configurações ?";
const char* const satualizelauncher =
    "O programa de instalação do Talvor KIV está desatualizado.\r\n"
    "É recomendado o download do instalador mais recente.\r\n"
    "Deseja continuar com a versão desatualizada ?";
const char* const screatingdirectories = "Criando pastas da instalação...";
const char* const sdownloadingversionfiles = "Baixando arquivos de versão...";
const char* const sdownloaddescriptorfailed = "Download do arquivo de versão falhou. Erro do servidor: %s";
const char* const sloadingversionfiles = "Carregando arquivo de versão...";
const char* const scomparinglocalfiles = "Comparando arquivos locais...";
const char* const sfilestoheld = "Arquivos inalterados: ";
const char* const sfilestoinstantaneousupgrade = "Arquivos de atualização já disponíveis: ";
const char* const sfilestodownload = "Arquivos que serão baixados: ";
const char* const sfilestodelete = "Arquivos que serão apagados: ";
const char* const scopyinginstantaneousupgradefiles = "Copiando arquivos de arquivos de atualização já disponíveis...";
const char* const scopyingfile = "Copiando arquivo: ";
const char* const sfilecopied = "Arquivo copiado: ";
const char* const sdownloadingapplicationfiles = "Baixando arquivos...";
const char* const sdownloadingfile = "Baixando arquivo: ";
const char* const sfiledownloaded = "Arquivo baixado: ";
const char* const sdeletingunusedapplicationfiles = "Apagando arquivos que não serão mais usados...";
const char* const sdeletingfile = "Apagando arquivo: ";
const char* const sfiledeleted = "Arquivo apagado: ";
const char* const sunwritablelistedname = "Lista de arquivos recusada: o Windows não pode gravar o arquivo listado %s";
// The size shown for a list the server answered "not modified" to (the local one stands).
const char* const slistunchanged = "sem alterações";
// The running client could not be ended: the program name, then the error.
const char* const skillpreviousapplicationfailed =
    "Não foi possível encerrar a instância do %s que está em execução, por isso a atualização não pode ser feita "
    "agora. Erro: %s";
const char* const slistsignaturemissing =
    "A lista de arquivos do servidor veio sem assinatura (SHA1SUMS.minisig) e foi recusada: %s";
const char* const slistsignatureinvalid =
    "A assinatura da lista de arquivos do servidor não confere com a chave do publicador; a lista foi recusada: %s";
const char* const slistreleaseolder =
    "A lista de arquivos do servidor é de uma publicação mais antiga que a já instalada e foi recusada: %s";
const char* const sduplicatelistedname = "Lista de arquivos recusada: o arquivo %s aparece nela mais de uma vez";
const char* const snotenoughspace =
    "Espaço insuficiente em disco para a atualização em %s: são necessários %s, há %s livres";
const char* const swaitingforotherupdate = "Aguardando o fim de outra atualização desta instalação...";
const char* const sfolderbusy =
    "A pasta %s está sendo atualizada por outra execução do launcher (talvez de outro usuário); tente novamente em "
    "alguns instantes";
const char* const splacingfiles = "Instalando os arquivos da nova versão...";
const char* const sfinishingcutupdate = "Concluindo a atualização interrompida...";
const char* const splacementrolledback = "A nova versão não pôde ser instalada; a versão anterior foi mantida. %s";
const char* const splacementheld =
    "%s\n\nFeche o programa que usa o arquivo e tente novamente, ou inicie a versão atual.";
const char* const srefetchinglist =
    "Um arquivo recebido não confere com a lista de arquivos; baixando a lista novamente...";
const char* const spatchingfile = "Aplicando patch: ";
const char* const sfilepatched = "Arquivo atualizado por patch: ";
const char* const spatchnotused = "Patch não usado, baixando o arquivo inteiro: ";
const char* const spatchindexnotused = "Patches não usados, arquivos baixados inteiros: ";
// The file, then the length its publication gives.
const char* const sfilelongerthanpublished =
    "O servidor enviou mais que o tamanho publicado do arquivo %s (%s); o download foi interrompido e a versão "
    "instalada não foi alterada";
// The file, the bytes received, then the length its publication gives.
const char* const sfileshorterthanpublished =
    "O servidor enviou o arquivo %s incompleto (%s de %s publicados); a versão instalada não foi alterada";
// Bytes downloaded so far, then the bytes of the whole download.
const char* const sbytesdownloaded = "%s de %s";
const char* const spublishedsizesnotused = "Tamanhos publicados não usados: ";
// The folder, the bytes about to be written, then the free space kept.
const char* const sreservewouldbebreached =
    "Espaço insuficiente em disco para a atualização em %s: mais %s deixariam menos de %s livres (a publicação não "
    "informa o tamanho dos arquivos)";

const char* const suninstallconfirm = "Deseja realmente remover o %s e todos os seus arquivos deste computador?";
const char* const suninstallkeepuserdata =
    "Deseja manter os dados do usuário (configurações, bases locais e registros)?\r\n"
    "Escolha \"Não\" para apagá-los também.";
const char* const suninstallnothing = "O %s não está instalado neste computador. Não há nada a remover.";
const char* const suninstallcomplete = "O %s foi removido deste computador.";
const char* const suninstallfailed =
    "Não foi possível concluir a remoção. Erro: %s\r\n"
    "Feche os programas que usam os arquivos e execute a desinstalação novamente.";
const char* const suninstallclientrunning = "A aplicação continua em execução; a remoção foi cancelada.";
const char* const suninstallneedsadmin = "A desinstalação precisa ser executada como administrador. Erro: %s";
const char* const ssetupusage =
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
    "Código de saída: 0 sucesso; diferente de 0 falha, com o motivo no registro e na saída de erro.\n";
const char* const ssetupinvalidproxy = "Proxy inválido (use /PROXY=servidor:porta): ";
const char* const ssetupunknownoption = "Opção desconhecida: ";
const char* const ssetupinvalidinternaloption = "Opção interna inválida";
const char* const ssetupuninstallonlysilent = "/uninstall aceita apenas /S, /ALLUSERS e /CURRENTUSER";
const char* const ssetupproxyuserneedsproxy = "/PROXYUSER e /PROXYPASS exigem /PROXY";
const char* const ssetupoptionsneedsilent = "Estas opções exigem /S";
const char* const ssetupscopeconflict = "/ALLUSERS e /CURRENTUSER não podem ser usadas juntas";
const char* const ssetupscopeuseronly = "Este programa só pode ser instalado para o usuário atual (/CURRENTUSER)";
const char* const ssetupscopemachineonly = "Este programa só pode ser instalado para todos os usuários (/ALLUSERS)";
const char* const sinstallneedsadmin = "A instalação precisa ser executada como administrador. Erro: %s";

const char* const ssummarydownloadfrom = "Baixar aplicação de: ";
const char* const ssummarylauncherfolder = "Instalar lançador na pasta: ";
const char* const ssummaryappfolder = "Instalar aplicação na pasta: ";
const char* const ssummaryfolder = "Instalar na pasta: ";
const char* const ssummarymenuentries = "Criar entradas no menu do sistema; ";
const char* const ssummarydesktopicon = "Criar ícone na área de trabalho; ";
const char* const ssummarymanualproxy = "Configuração manual de proxy: ";
const char* const ssummaryproxyserver = "Servidor: ";
const char* const ssummaryproxyport = "Porta   : ";
const char* const ssummaryproxyuser = "Usuario : ";
const char* const ssummarynoproxy = "Sem proxy";
const char* const ssavingproxyconfiguration = "Salvando arquivo de configuração de proxy...";
const char* const sdeletingproxyconfiguration = "Excluindo arquivo de configuração de proxy...";
const char* const sinstallsucceeded = "Aplicação instalada com sucesso!";
const char* const sinstallfailedreport = "Instalação da aplicação falhou!";
const char* const sclickfinish = "Clique em \"Finalizar\" para encerrar o instalador.";
const char* const sselectfolder = "Selecionar Pasta";
const char* const sinstallscopegroup = "Instalar para";
const char* const sinstallscopeallusers = "Todos os usuários deste computador";
const char* const sinstallscopecurrentuser = "Somente para mim (sem direitos de administrador)";
const char* const ssummaryallusers = "Instalar para todos os usuários do computador; ";
const char* const ssummarycurrentuser = "Instalar somente para o usuário atual; ";
const char* const sproxytitle = "Acesso à Internet";
const char* const sproxysubtitle = "Preencha os campos dos parâmetros de configuração";
const char* const sdetectingproxy = "Detectando o proxy nas configurações do Windows...";
const char* const swaitingproxydetection = "Aguardando a detecção do proxy para continuar...";

const char* const sconfirmationtitle = "Confirmação";
const char* const serrortitle = "Erro";
const char* const swarningtitle = "Atenção";
const char* const syesbutton = "Sim";
const char* const snobutton = "Não";
const char* const snobuttonplain = "Nao";
const char* const sokbutton = "OK";
const char* const sokbuttonwarning = "Ok";
const char* const sretrybutton = "Tentar novamente";
const char* const sgiveupbutton = "Desistir";
const char* const sstartcurrentbutton = "Iniciar a versão atual";
const char* const sfileinuse = "O arquivo \"%s\" está em uso por %s.";
const char* const sfileholder = "%s (processo %s)";
const char* const sfilelocked = "O arquivo \"%s\" está bloqueado por outro programa ou é somente leitura.";
const char* const sfilereadonlyforeign =
    "O arquivo \"%s\" é somente leitura e pertence a outro usuário; só esse usuário ou um administrador pode "
    "liberá-lo.";
const char* const sfileimmutable =
    "O arquivo \"%s\" está marcado como imutável e não pode ser substituído nem apagado até que um administrador "
    "retire essa marca.";

// The release fetched in the background while the client runs.
const char* const scheckingstagedfiles = "Conferindo os arquivos da nova versão já baixados...";
const char* const sstagedlistoffline =
    "Servidor fora de alcance: instalando a versão baixada enquanto a aplicação estava aberta";

std::string FormatStr(const std::string& pattern, const std::string& argument) {
  std::string result = pattern;
  const std::string::size_type at = result.find("%s");
  if (at != std::string::npos) result.replace(at, 2, argument);
  return result;
}

}  // namespace kiv
