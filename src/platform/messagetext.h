#pragma once
// The words of the errors this program raises, kept as what they say rather
// than as finished text, so that one error reads in the user's language in a
// window and in Portuguese in the logs a help desk reads from any machine.
//
// Their texts are catalogue messages like any other, but the catalogue stands
// above the lower layers (platform, net, gui; core/resources.h): a lower layer
// names its message, and the catalogue gives the text through the lookup it
// adds. A lower layer's own tests run without one; there a message reads
// as its name followed by its arguments.

#include <initializer_list>
#include <string>
#include <vector>

namespace kiv {

// The language a text is rendered in: the one the user reads (chosen at
// start), or the logs' one (Portuguese, the catalogue's default).
enum class TTextLanguage { InUse, Log };

// The text of the catalogue message `name` in `language`, or null when `name`
// is no message of that table.
using TMessageLookup = const char* (*)(const char* name, TTextLanguage language);
// Adds a table of messages: the launcher's catalogue, and in the publisher
// tools also their own texts. A name is looked up in each table in turn, so
// names are unique across tables. Called while the program's statics are
// made (before any text is read); a few tables at most.
void AddMessageLookup(TMessageLookup lookup);

// A text as a sequence of pieces, each either words that read the same in
// every language (a file name, a number, the system's own description of an
// error) or a catalogue message with its arguments, which are texts of this
// kind in turn. Rendered only when read.
class TMessage {
 public:
  TMessage() = default;
  TMessage(std::string literal);  // NOLINT(google-explicit-constructor): plain words mix in freely
  TMessage(const char* literal);  // NOLINT(google-explicit-constructor)

  // The catalogue message `name` with its "%s" filled from `arguments`, in order.
  static TMessage Named(const char* name, std::initializer_list<TMessage> arguments = {});

  TMessage& operator+=(const TMessage& more);
  friend TMessage operator+(TMessage first, const TMessage& second) { return first += second; }

  std::string Text(TTextLanguage language = TTextLanguage::InUse) const;
  std::string LogText() const { return Text(TTextLanguage::Log); }
  bool Empty() const noexcept { return pieces_.empty(); }

 private:
  struct TPiece {
    const char* Name = nullptr;  // null for literal words
    std::string Literal;
    std::vector<TMessage> Arguments;
  };
  std::vector<TPiece> pieces_;
};

// `pattern` with each "%s" replaced by the next of `arguments`, in order;
// nothing else changes (a "%" in an argument stays as it is).
std::string Formatted(const std::string& pattern, std::initializer_list<std::string> arguments);
std::string Formatted(const std::string& pattern, const std::vector<std::string>& arguments);

// The catalogue message `name` with its placeholders filled from `arguments`.
inline TMessage MessageText(const char* name, std::initializer_list<TMessage> arguments = {}) {
  return TMessage::Named(name, arguments);
}

}  // namespace kiv
