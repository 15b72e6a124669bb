#pragma once
// The words of the errors the layers below the message catalogue raise
// (platform, net, gui). Their texts are catalogue messages like any other, but
// the catalogue stands above these layers (core/resources.h): a lower layer
// names its message, and the catalogue in use gives the text through the
// lookup the catalogue installs. A lower layer's own tests run without one;
// there a message reads as its name followed by its arguments.

#include <initializer_list>
#include <string>

namespace kiv {

// The text of the catalogue message `name` in the language in use, or null
// when `name` is no message.
using TMessageLookup = const char* (*)(const char* name);
void SetMessageLookup(TMessageLookup lookup);

// `pattern` with each "%s" replaced by the next of `arguments`, in order;
// nothing else changes (a "%" in an argument stays as it is).
std::string Formatted(const std::string& pattern, std::initializer_list<std::string> arguments);

// The catalogue message `name` with its placeholders filled from `arguments`.
std::string MessageText(const char* name, std::initializer_list<std::string> arguments = {});

}  // namespace kiv
