// The kasa.exp generator behind the demo and the benchmarks: the same
// arguments keep giving the same bytes (the benchmarks' figures are compared
// across runs over its files), and every weighed goods keeps its own scale
// code however many goods there are.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/programs.h"
#include "support/tempdir.h"

namespace {

using testing_support::TempDir;

// Runs kasagen with `args` and answers its exit code.
int Kasagen(const std::string& args) {
  std::string cmd = "\"" + testing_support::ProgramPath("kasagen") + "\" " + args;
  if (std::string(MORVANE_EXE_SUFFIX) == ".exe") cmd = "\"" + cmd + "\"";
  int rc = std::system(cmd.c_str());
#ifdef WEXITSTATUS
  if (rc != -1) rc = WEXITSTATUS(rc);
#endif
  return rc;
}

std::uint64_t Fnv1a(const std::string& s) {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  for (unsigned char c : s) h = (h ^ c) * 0x100000001b3ULL;
  return h;
}

// The fourth field (the barcode) of every goods line.
std::vector<std::string> Barcodes(const std::string& file) {
  std::vector<std::string> codes;
  std::istringstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("PLU;", 0) != 0) continue;
    std::size_t a = 0;
    for (int i = 0; i < 3; ++i) a = line.find(';', a) + 1;
    codes.push_back(line.substr(a, line.find(';', a) - a));
  }
  return codes;
}

TEST(Kasagen, TheSameArgumentsGiveTheSameBytes) {
  struct Case {
    const char* args;
    std::size_t size;
    std::uint64_t fnv;
  };
  const Case cases[] = {
      // The benchmarks' form.
      {"1000 1 \"%s\"", 183043, 0xc5329435684cf9e9ULL},
      // The demo's goods.
      {"--count 36 --seed 7 --weighed-prefix 21 --weighed-percent 80 --refused 1 --out \"%s\"", 2879,
       0xe638ed09d50badaaULL},
      {"--count 500 --seed 3 --short-from 10 --short-to 20 --weighed-prefix 25 --weighed-percent 30 "
       "--refused 7 --out \"%s\"",
       38205, 0xecd572d131f066ULL},
  };
  TempDir dir;
  for (const Case& c : cases) {
    const std::string out = dir / "kasa.exp";
    char args[512];
    std::snprintf(args, sizeof args, c.args, out.c_str());
    ASSERT_EQ(Kasagen(std::string(args) + " > \"" + (dir / "stdout.txt") + "\""), 0) << args;
    const std::string file = testing_support::ReadFileBytes(out);
    EXPECT_EQ(file.size(), c.size) << args;
    EXPECT_EQ(Fnv1a(file), c.fnv) << args;
  }
}

TEST(Kasagen, ShopGoodsPastFiveDigitsKeepTheirOwnScaleCodes) {
  TempDir dir;
  const std::string out = dir / "kasa.exp";
  // About 85 in 100 goods are weighed: 130,000 goods pass 99,999 weighed codes.
  ASSERT_EQ(Kasagen("130000 1218 \"" + out + "\" > \"" + (dir / "stdout.txt") + "\""), 0);
  std::set<std::string> scaleCodes;
  std::size_t weighed = 0, sixDigits = 0;
  for (const std::string& kod : Barcodes(testing_support::ReadFileBytes(out))) {
    if (kod.size() != 13 || kod[0] != '2') continue;
    ++weighed;
    // The scale code follows the prefix: five digits, six under prefix 29.
    const bool six = kod.compare(0, 2, "29") == 0;
    sixDigits += six;
    EXPECT_TRUE(scaleCodes.insert(kod.substr(2, six ? 6 : 5)).second) << kod;
  }
  EXPECT_GT(weighed, 99999u);
  EXPECT_EQ(sixDigits, weighed - 99999);
}

TEST(Kasagen, PlainGoodsPastFiveDigitsNeedSixCodeDigits) {
  TempDir dir;
  const std::string out = dir / "kasa.exp";
  EXPECT_EQ(Kasagen("--count 100000 --weighed-percent 100 --out \"" + out + "\" 2> \"" +
                    (dir / "stderr.txt") + "\""),
            2);
  ASSERT_EQ(Kasagen("--count 100001 --weighed-percent 100 --code-digits 6 --out \"" + out + "\""), 0);
  std::set<std::string> scaleCodes;
  for (const std::string& kod : Barcodes(testing_support::ReadFileBytes(out))) {
    ASSERT_EQ(kod.size(), 13u) << kod;
    EXPECT_TRUE(scaleCodes.insert(kod.substr(2, 6)).second) << kod;
  }
  EXPECT_EQ(scaleCodes.size(), 100001u);
  EXPECT_EQ(*scaleCodes.rbegin(), "100001");
}

}  // namespace
