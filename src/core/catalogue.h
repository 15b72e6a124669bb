#pragma once
// A language's catalogue as data: the built-in tables, a publisher's catalogue
// file, the check that a catalogue fits the launcher's messages, and the one
// place that makes a catalogue the one the message names read.
//
// A catalogue file is UTF-8 text (a byte-order mark is skipped), one message
// a line as `name=text`; blank lines and lines starting with "#" are skipped.
// The text runs from after the first "=" to the end of the line, spaces kept;
// "\n", "\r" and "\\" in it stand for a line feed, a carriage return and a
// backslash. Every message of the launcher appears once, with the
// placeholders ("%s", "%d") of its Portuguese text in the same order.

#include <optional>
#include <string>
#include <vector>

namespace kiv {

struct TCatalogue {
  std::string Language;            // a language tag: "pt-BR", "en", "es", "fr"
  std::vector<std::string> Texts;  // one per message, in the messages' order
};

// What keeps a catalogue file from being used; the name is the message's (or
// the line's text, for a line that is no message).
struct TCatalogueProblem {
  enum class TKind { Missing, Unknown, Duplicate, Placeholders, NotAMessage };
  TKind Kind;
  std::string Name;
  int Line = 0;          // 1-based; 0 for a missing message
  std::string Expected;  // Placeholders: the Portuguese text's, e.g. "%s %s"
  std::string Found;     //               the file's
};

// The primary language of a tag, in lower case: "es-MX" and "es_MX.UTF-8"
// give "es"; "" for "C", "POSIX" or an empty tag.
std::string PrimaryLanguage(const std::string& tag);

// The built-in catalogue of a primary language ("pt", "en", "es").
std::optional<TCatalogue> BuiltInCatalogue(const std::string& language);

// The placeholders of `text` in order, separated by spaces ("%s %d").
std::string Placeholders(const std::string& text);

// Reads a catalogue file. `problems` receives every problem found (empty when
// the catalogue can be used); the catalogue returned holds the messages read.
TCatalogue ParseCatalogue(const std::string& language, const std::string& text,
                          std::vector<TCatalogueProblem>& problems);

// The catalogue as a catalogue file, one message a line in the messages' order.
std::string CatalogueFileText(const TCatalogue& catalogue);

// Makes `catalogue` (kMessageCount texts) the language the message names read
// in, for the rest of the process.
void UseCatalogue(const TCatalogue& catalogue);
// The language of the catalogue in use ("pt-BR" until UseCatalogue).
const std::string& CatalogueLanguage();

}  // namespace kiv
