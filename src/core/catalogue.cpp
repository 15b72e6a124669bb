/*
 * Turns message catalogues into the table the message names read. Built-in tables are copied
 * whole; a catalogue file is split into lines, and each `name=text` line is matched to a message
 * index, unescaped and checked against the Portuguese placeholders, with every deviation collected
 * as a problem instead of stopping the read. UseCatalogue copies a catalogue into a heap block
 * held by a function-local static and hands UseMessageTexts an array of pointers into that block;
 * CatalogueLanguage reads the same block.
 */
#include "core/catalogue.h"

#include <memory>

#include "core/resources.h"

namespace kiv {
namespace {

// Copies the kMessageCount texts of a built-in table in message order, the shape that UseCatalogue
// and CatalogueFileText index by.
TCatalogue FromTexts(const std::string& language, const TCatalogueTexts& texts) {
  TCatalogue catalogue{language, {}};
  for (int i = 0; i < kMessageCount; ++i) catalogue.Texts.emplace_back(TextOf(texts, i));
  return catalogue;
}

// Only the three escapes are decoded; any other backslash, including one at the very end, is kept
// along with what follows it.
std::string Unescape(const std::string& text) {
  std::string result;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      const char next = text[i + 1];
      if (next == 'n' || next == 'r' || next == '\\') {
        result += next == 'n' ? '\n' : next == 'r' ? '\r' : '\\';
        ++i;
        continue;
      }
    }
    result += text[i];
  }
  return result;
}

// The inverse of Unescape, so a text written by CatalogueFileText reads back unchanged; doubling
// backslashes keeps a literal backslash before "n" from being read as a line feed.
std::string Escape(const std::string& text) {
  std::string result;
  for (const char c : text) {
    if (c == '\n')
      result += "\\n";
    else if (c == '\r')
      result += "\\r";
    else if (c == '\\')
      result += "\\\\";
    else
      result += c;
  }
  return result;
}

// Strips spaces and tabs at both ends: for "  ab \t" first is 2 and the last non-blank is 3, so
// substr(2, 2) gives "ab".
std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The texts the message names read: the pointers handed to UseMessageTexts
// point into `Storage`, so both live until the process ends.
struct TInUse {
  TCatalogue Catalogue;
  std::vector<const char*> Pointers;
};
std::unique_ptr<TInUse>& InUse() {
  static std::unique_ptr<TInUse> inUse;
  return inUse;
}

}  // namespace

std::string PrimaryLanguage(const std::string& tag) {
  std::string primary;
  for (const char c : tag) {
    if (c == '-' || c == '_' || c == '.' || c == '@') break;
    primary += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return primary == "c" || primary == "posix" ? "" : primary;
}

std::optional<TCatalogue> BuiltInCatalogue(const std::string& language) {
  const std::string primary = PrimaryLanguage(language);
  if (primary == "pt") return FromTexts("pt-BR", PortugueseTexts());
  if (primary == "en") return FromTexts("en", EnglishTexts());
  if (primary == "es") return FromTexts("es", SpanishTexts());
  return std::nullopt;
}

std::string Placeholders(const std::string& text) {
  std::string found;
  for (std::size_t at = text.find('%'); at != std::string::npos && at + 1 < text.size();
       at = text.find('%', at + 1)) {
    const char kind = text[at + 1];
    if (kind != 's' && kind != 'd') continue;
    if (!found.empty()) found += ' ';
    found += text.substr(at, 2);
  }
  return found;
}

TCatalogue ParseCatalogue(const std::string& language, const std::string& text,
                          std::vector<TCatalogueProblem>& problems) {
  using TKind = TCatalogueProblem::TKind;
  problems.clear();
  TCatalogue catalogue{language, std::vector<std::string>(kMessageCount)};
  std::vector<bool> seen(kMessageCount, false);
  std::size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  // The loop runs while start <= size, so a last line without a line feed is still read; the empty
  // piece after a final line feed is skipped as blank.
  for (int line = 1; start <= text.size(); ++line) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string content = text.substr(start, end - start);
    start = end + 1;
    if (!content.empty() && content.back() == '\r') content.pop_back();
    if (Trimmed(content).empty() || Trimmed(content)[0] == '#') continue;
    const std::size_t equals = content.find('=');
    const std::string name = Trimmed(content.substr(0, equals));
    // Without "=" the whole line is reported as NotAMessage; a name that MessageIndex does not
    // know is reported as Unknown.
    const int index = equals == std::string::npos ? -1 : MessageIndex(name);
    if (index < 0) {
      problems.push_back({equals == std::string::npos ? TKind::NotAMessage : TKind::Unknown,
                          equals == std::string::npos ? content : name, line, "", ""});
      continue;
    }
    if (seen[index]) {
      problems.push_back({TKind::Duplicate, name, line, "", ""});
      continue;
    }
    seen[index] = true;
    // The text is not trimmed, so spaces on either side of it are kept.
    catalogue.Texts[index] = Unescape(content.substr(equals + 1));
    const std::string expected = Placeholders(TextOf(PortugueseTexts(), index));
    const std::string found = Placeholders(catalogue.Texts[index]);
    if (found != expected) problems.push_back({TKind::Placeholders, name, line, expected, found});
  }
  for (int i = 0; i < kMessageCount; ++i)
    if (!seen[i]) problems.push_back({TKind::Missing, MessageName(i), 0, "", ""});
  return catalogue;
}

std::string CatalogueFileText(const TCatalogue& catalogue) {
  std::string text;
  for (int i = 0; i < kMessageCount; ++i) text += std::string(MessageName(i)) + "=" + Escape(catalogue.Texts[i]) + "\n";
  return text;
}

void UseCatalogue(const TCatalogue& catalogue) {
  auto inUse = std::make_unique<TInUse>();
  inUse->Catalogue = catalogue;
  // Padding or cutting to kMessageCount gives exactly one pointer per message, even for a short
  // catalogue.
  inUse->Catalogue.Texts.resize(kMessageCount);
  // The pointers point into strings owned by this heap block; moving the unique_ptr below does not
  // move the block, so they stay valid.
  for (const std::string& text : inUse->Catalogue.Texts) inUse->Pointers.push_back(text.c_str());
  UseMessageTexts(inUse->Pointers.data());
  // The texts of an earlier catalogue may still be held by a caller that
  // copied a pointer; they are kept rather than freed.
  static std::vector<std::unique_ptr<TInUse>> earlier;
  if (InUse()) earlier.push_back(std::move(InUse()));
  InUse() = std::move(inUse);
}

// The reference stays valid because a replaced block is kept in `earlier` rather than freed.
const std::string& CatalogueLanguage() {
  static const std::string portuguese = "pt-BR";
  return InUse() ? InUse()->Catalogue.Language : portuguese;
}

}  // namespace kiv
