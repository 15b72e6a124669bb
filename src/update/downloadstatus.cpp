/*
 * Turns a download state into the text shown to the user, spelled exactly as its enum member.
 */
#include "update/downloadstatus.h"

namespace kiv {

std::string DownloadStatusName(TDownloadStatus status) {
  switch (status) {
    case TDownloadStatus::Iniciado:
      return "Iniciado";
    case TDownloadStatus::Autenticacao_Requerida:
      return "Autenticacao_Requerida";
    case TDownloadStatus::Erro:
      return "Erro";
    case TDownloadStatus::Redirecionado:
      return "Redirecionado";
    case TDownloadStatus::Parcial:
      return "Parcial";
    case TDownloadStatus::Concluido:
      return "Concluido";
  }
  // A value outside the named members falls through the switch and is shown as its number.
  return std::to_string(static_cast<int>(status));
}

}  // namespace kiv
