#pragma once
// The states a download reports through THTTPDownloader::OnStatus, and the
// error a failed download raises.

#include <string>

#include "platform/converterror.h"
#include "platform/exception.h"

namespace kiv {

// The member names are shown to the user verbatim ("Concluido - 1234"), so
// their spelling, underscore included, is part of the interface.
enum class TDownloadStatus {
  Iniciado = 0,                // a request is about to be sent; value: the attempt number
  Autenticacao_Requerida = 1,  // 401 or 407; value: the challenge ("Authenticate:" line)
  Erro = 2,                    // the download failed; value: the status text
  Redirecionado = 3,           // 3xx; value: the new URL ("Location:" line)
  Parcial = 4,                 // a 200/206 answer was cut off; value: body bytes received so far
  Concluido = 5,               // the whole body arrived; value: the file size in bytes
};

// "Iniciado", "Autenticacao_Requerida", "Erro", "Redirecionado", "Parcial", "Concluido".
std::string DownloadStatusName(TDownloadStatus status);

// A download failed. The message is the status text of the last answer: the
// result code, a blank, the reason phrase and, when the transfer broke down,
// a blank and the socket error's description ("404 Not Found",
// "500  Couldn't connect to server").
class EDownloadFailed : public Exception {
 public:
  explicit EDownloadFailed(TMessage message, TDownloadStatus status = TDownloadStatus::Erro, int resultCode = 0)
      : Exception(std::move(message)), status_(status), resultCode_(resultCode) {}
  std::string ClassName() const override { return "EDownloadFailed"; }

  // Autenticacao_Requerida for a 401/407 answer, Erro otherwise.
  TDownloadStatus Status() const noexcept { return status_; }
  // The last answer's result code (500 when no status line arrived).
  int ResultCode() const noexcept { return resultCode_; }

 private:
  TDownloadStatus status_;
  int resultCode_;
};

// A header value that should be a number and is not one (a non-numeric
// "Content-Length:" line) raises EConvertError (platform/converterror.h).

}  // namespace kiv
