#include "core/fileinusetext.h"

#include <gtest/gtest.h>

namespace kiv {
namespace {

EFileInUse Refusal(const std::string& path, TFileBlock block, std::vector<TFileHolder> holders) {
  return EFileInUse("Unable to rename", 32, path, block, std::move(holders));
}

// What the user reads, letter for letter: the holders when known, whatever
// else the system said; otherwise the cause when known.
TEST(FileInUseText, NamesTheFileAndWhatHoldsIt) {
  struct TCase {
    const char* what;
    TFileBlock block;
    std::vector<TFileHolder> holders;
    std::string expected;
  };
  const std::string file = "C:\\KIV\\client.dll";
  const TCase cases[] = {
      {"one holder", TFileBlock::InUse, {{"Antivírus", 4242}},
       "O arquivo \"C:\\KIV\\client.dll\" está em uso por Antivírus (processo 4242)."},
      {"two holders, also when the attribute is known", TFileBlock::ReadOnly, {{"KIV", 7}, {"Indexador", 9}},
       "O arquivo \"C:\\KIV\\client.dll\" está em uso por KIV (processo 7), Indexador (processo 9)."},
      {"held, no holder known", TFileBlock::InUse, {},
       "O arquivo \"C:\\KIV\\client.dll\" está bloqueado por outro programa ou é somente leitura."},
      {"nothing known", TFileBlock::Unknown, {},
       "O arquivo \"C:\\KIV\\client.dll\" está bloqueado por outro programa ou é somente leitura."},
      {"another user's read-only file", TFileBlock::ReadOnly, {},
       "O arquivo \"C:\\KIV\\client.dll\" é somente leitura e pertence a outro usuário; só esse usuário ou um "
       "administrador pode liberá-lo."},
      {"immutable", TFileBlock::Immutable, {},
       "O arquivo \"C:\\KIV\\client.dll\" está marcado como imutável e não pode ser substituído nem apagado até que "
       "um administrador retire essa marca."},
  };
  for (const TCase& c : cases) EXPECT_EQ(FileInUseText(Refusal(file, c.block, c.holders)).Text(), c.expected) << c.what;
}

// A "%s" in a file or program name is text, never a place for the next value.
TEST(FileInUseText, APlaceholderInANameStaysAsItIs) {
  EXPECT_EQ(FileInUseText(Refusal("/opt/kiv/100%s.dat", TFileBlock::InUse, {{"%s-tool", 5}})).Text(),
            "O arquivo \"/opt/kiv/100%s.dat\" está em uso por %s-tool (processo 5).");
}

}  // namespace
}  // namespace kiv
