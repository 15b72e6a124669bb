#pragma once
// The current user's manually set Internet proxy, as Windows keeps it for
// Internet Explorer and WinHTTP.

#include <string>

namespace kiv {

// Reads the proxy string of the current user's Internet settings (for example
// "proxy.example:3128", or "http=h1:80;https=h2:443" for per-protocol
// entries). Returns true when the query succeeded, `proxy` then holding the
// string (empty when no proxy is set by hand); false, with `proxy` empty,
// when the query fails.
// On Windows "winhttp.dll" is loaded at run time; when it or its entry
// WinHttpGetIEProxyConfigForCurrentUser is missing, raises Exception
// "Não foi possivel recuperar as informações de proxy".
// Other systems have no such setting: returns false.
bool ReadIEProxyString(std::string& proxy);

}  // namespace kiv
