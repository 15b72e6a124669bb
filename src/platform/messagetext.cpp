#include "platform/messagetext.h"

#include <atomic>
#include <cstdlib>

namespace kiv {
namespace {

// Fixed slots rather than a container: tables are added while statics are
// made, in whatever order the linker chose, and read from any thread.
constexpr int kMaxLookups = 4;
std::atomic<TMessageLookup> installedLookups[kMaxLookups];

const char* LookUp(const char* name, TTextLanguage language) {
  for (const std::atomic<TMessageLookup>& slot : installedLookups) {
    const TMessageLookup lookup = slot.load();
    if (lookup == nullptr) break;
    if (const char* text = lookup(name, language)) return text;
  }
  return nullptr;
}

template <typename Arguments>
std::string FormattedFrom(const std::string& pattern, const Arguments& arguments) {
  std::string result;
  std::string::size_type from = 0;
  auto argument = arguments.begin();
  for (std::string::size_type at = pattern.find("%s"); at != std::string::npos && argument != arguments.end();
       at = pattern.find("%s", from), ++argument) {
    result.append(pattern, from, at - from).append(*argument);
    from = at + 2;
  }
  return result.append(pattern, from, std::string::npos);
}

}  // namespace

void AddMessageLookup(TMessageLookup lookup) {
  for (std::atomic<TMessageLookup>& slot : installedLookups) {
    TMessageLookup empty = nullptr;
    if (slot.compare_exchange_strong(empty, lookup) || empty == lookup) return;
  }
  std::abort();  // more tables than slots: a program that would show names instead of sentences
}

std::string Formatted(const std::string& pattern, std::initializer_list<std::string> arguments) {
  return FormattedFrom(pattern, arguments);
}

std::string Formatted(const std::string& pattern, const std::vector<std::string>& arguments) {
  return FormattedFrom(pattern, arguments);
}

TMessage::TMessage(std::string literal) {
  if (!literal.empty()) pieces_.push_back({nullptr, std::move(literal), {}});
}

TMessage::TMessage(const char* literal) : TMessage(std::string(literal)) {}

TMessage TMessage::Named(const char* name, std::initializer_list<TMessage> arguments) {
  TMessage message;
  message.pieces_.push_back({name, {}, std::vector<TMessage>(arguments)});
  return message;
}

TMessage& TMessage::operator+=(const TMessage& more) {
  for (const TPiece& piece : more.pieces_) {
    // Adjacent words stay one piece: a text built a character at a time stays small.
    if (piece.Name == nullptr && !pieces_.empty() && pieces_.back().Name == nullptr)
      pieces_.back().Literal += piece.Literal;
    else
      pieces_.push_back(piece);
  }
  return *this;
}

std::string TMessage::Text(TTextLanguage language) const {
  std::string result;
  for (const TPiece& piece : pieces_) {
    if (piece.Name == nullptr) {
      result += piece.Literal;
      continue;
    }
    std::vector<std::string> arguments;
    for (const TMessage& each : piece.Arguments) arguments.push_back(each.Text(language));
    const char* pattern = LookUp(piece.Name, language);
    if (pattern != nullptr) {
      result += Formatted(pattern, arguments);
    } else {
      // No catalogue below it: the name and the arguments still tell what failed.
      result += piece.Name;
      for (const std::string& each : arguments) result += " \"" + each + "\"";
    }
  }
  return result;
}

}  // namespace kiv
