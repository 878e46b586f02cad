// Backup files through the reader: random files as they are, and backups
// written from the input's values, first restored whole and compared with
// their tables, then with bytes changed at random. The reader must never
// crash, hang or size a buffer beyond the largest block; it answers only its
// own errors, builds the same index twice, and a sound file gives back
// every row. The files are in memory; reads come back in random chunk
// sizes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "baselib/kelback.h"
#include "baselib/mdataset.h"
#include "baselib/mdterror.h"
#include "fuzz/fuzz_support.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"

namespace {

// Flips every byte and puts the length in front, so that coded blocks hold
// the bytes 0, 1 and 2 the escaping must carry.
void Coder(TMBackup*, TMBackupCodeMode mode, char* dest, int& destSize, const char* src, int srcSize) {
  if (mode == bcmCapacity) {
    destSize = srcSize + 2;
  } else if (mode == bcmEncode) {
    dest[0] = static_cast<char>(srcSize & 0xFF);
    dest[1] = static_cast<char>(srcSize >> 8);
    for (int i = 0; i < srcSize; ++i) dest[2 + i] = static_cast<char>(~src[i]);
    destSize = srcSize + 2;
  } else {
    if (srcSize < 2) {
      destSize = -1;
      return;
    }
    const int n = static_cast<unsigned char>(src[0]) | static_cast<unsigned char>(src[1]) << 8;
    if (n != srcSize - 2) {
      destSize = -1;
      return;
    }
    for (int i = 0; i < n; ++i) dest[i] = static_cast<char>(~src[2 + i]);
    destSize = n;
  }
}

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
  }
}

// The rows of a table as text, every value with its type.
std::vector<std::string> Dump(TMDataSet& ds) {
  std::vector<std::string> rows;
  for (int r = 0; r < ds.GetCount(); ++r) {
    ds.SetPosition(r);
    std::string row;
    for (int i = 0; i < ds.GetFieldCount(); ++i) {
      const TMField* f = ds.Fields().GetFields(i);
      char b[64];
      if (f->GetIsNull()) row += "-";
      else if (f->DataType() == mftInteger) row += std::to_string(f->GetAsInteger());
      else if (f->DataType() == mftFloat) std::snprintf(b, sizeof b, "%.17g", f->GetAsFloat()), row += b;
      else if (f->DataType() == mftExtended) std::snprintf(b, sizeof b, "%.15Lg", f->GetAsExtended()), row += b;
      else if (f->DataType() == mftDateTime) std::snprintf(b, sizeof b, "%.8f", f->GetAsDateTime()), row += b;
      else row += "[" + f->GetAsString() + "]";
      row += "|";
    }
    rows.push_back(row);
  }
  return rows;
}

// Opens, indexes twice and reads every block found, by its data type and
// ordinal, into a closed and into an open table. Answers the result of
// BeginRestore (-1 when the file is no backup) and, per data type found,
// the rows restored into the closed tables.
int RestoreAll(const std::string& path, bool coder, std::vector<std::pair<std::string, std::vector<std::string>>>* out) {
  TMBackup b;
  if (coder) b.OnCodeBlock = Coder;
  b.SetPath(path);
  TMBackupHeader h;
  int count = 0;
  bool last = false;
  int result = -1;
  try {
    result = b.BeginRestore(h, count, last);
  } catch (const EMDataError& e) {
    Check(e.Code == 1302, "BeginRestore raises only the unknown format");
    Check(!b.GetActive(), "a failed BeginRestore closes the file");
    return -1;
  }
  Check(result >= 0 && result <= 2, "BeginRestore result");
  Check(b.GetBlockSize() >= 1024 && b.GetBlockSize() <= 1048576, "block buffer bounded");
  int he = 0, sl = 0, he2 = 0, sl2 = 0;
  const int n = b.CreateBlockIndex(he, sl);
  Check(b.CreateBlockIndex(he2, sl2) == n && he == he2 && sl == sl2, "the same index twice");
  std::vector<std::string> types;
  std::vector<int> ordinals;
  for (int i = 0; i < n; ++i) {
    const TMBackupIndexNode* node = b.GetBlockIndexNodes(i);
    Check(node != nullptr && node->DataLength >= 0, "index node");
    int ordinal = 0;
    for (std::size_t t = 0; t < types.size(); ++t)
      if (rtl::SameText(types[t], node->DataType)) ordinal = ++ordinals[t];
    if (ordinal == 0) {
      types.push_back(node->DataType);
      ordinals.push_back(0);
    }
    for (int accept = 0; accept < 4; ++accept) {
      TMDataSet closed;
      try {
        Check(b.ReadBlock(node->DataType, ordinal, &closed, accept & 1, accept & 2), "an indexed block is found");
      } catch (const EMDataError& e) {
        Check(e.Code == 1307 || (e.Code == 1305 && !(accept & 1)) || (e.Code == 1306 && !(accept & 2)),
              "ReadBlock raises only block errors");
        Check(closed.GetCount() == 0, "an unreadable block appends nothing");
        continue;
      }
      if (accept == 0 && out) {
        std::size_t t = 0;
        while (t < out->size() && !rtl::SameText((*out)[t].first, node->DataType)) ++t;
        if (t == out->size()) out->push_back({node->DataType, {}});
        for (const std::string& row : Dump(closed)) (*out)[t].second.push_back(row);
      }
      if (accept == 3) {
        TMDataSet open;
        open.Fields().Add()->SetName("s");
        TMField* i = open.Fields().Add();
        i->SetName("i");
        i->SetType(mftInteger);
        open.Open();
        b.ReadBlock(node->DataType, ordinal, &open, true, true);
        Check(open.GetCount() == closed.GetCount(), "the same rows into an open table");
      }
    }
  }
  b.EndRestore();
  return result;
}

// The in-memory files, every read answering at most the next size of a
// cycle chosen per input (0: no limit).
class FuzzEnv : public platform::EnvWrapper {
 public:
  FuzzEnv(platform::Env& files, std::vector<std::uint32_t> chunks) : EnvWrapper(files), chunks_(std::move(chunks)) {}
  bool ReadFile(platform::FileHandle f, void* b, std::uint32_t n, std::uint32_t* got) override {
    if (!chunks_.empty()) {
      const std::uint32_t cap = chunks_[next_++ % chunks_.size()];
      if (cap != 0 && cap < n) n = cap;
    }
    return target_.ReadFile(f, b, n, got);
  }

 private:
  std::vector<std::uint32_t> chunks_;
  std::size_t next_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::Input in(data, size);
  const std::uint8_t mode = in.Byte();
  std::vector<std::uint32_t> chunks;
  for (int i = in.Byte() % 4; i > 0; --i) chunks.push_back(in.Byte());
  testing_support::MemEnv& files = fuzzing::Memory();
  FuzzEnv env(files, chunks);
  platform::SetEnv(&env);
  struct BackToFiles {
    testing_support::MemEnv& files;
    ~BackToFiles() { platform::SetEnv(&files); }
  } back{files};
  const std::string path = fuzzing::MemDir() + "backup.bak";
  const bool coder = mode & 2;

  if ((mode & 1) == 0) {
    files.Put(path, in.Rest());
    RestoreAll(path, coder, nullptr);
    return 0;
  }

  // A backup of tables built from the input.
  const bool finish = !(mode & 4);
  std::vector<std::pair<std::string, std::vector<std::string>>> written;
  {
    TMBackup w;
    if (coder) w.OnCodeBlock = Coder;
    w.SetPath(path);
    TMBackupHeader h;
    h.BlockSize = 1024 * (1 + in.Byte() % 4);
    h.Comment = in.Text(30);
    w.BeginBackup(h);
    for (int t = 1 + in.Byte() % 3; t > 0; --t) {
      const std::string type = TMBackup::ValidateDataType(in.Text(12));
      TMDataSet ds;
      const TMFieldType types[] = {mftString, mftInteger, mftFloat, mftExtended, mftDateTime};
      const char* names[] = {"s", "i", "f", "x", "d"};
      for (int k = 0; k < 5; ++k) {
        TMField* f = ds.Fields().Add();
        f->SetName(names[k]);
        f->SetType(types[k]);
      }
      ds.Open();
      for (int r = in.Byte() % 64; r > 0; --r) {
        ds.Append();
        const std::uint8_t nulls = in.Byte();
        if (!(nulls & 1)) ds.Fields()[0]->SetAsString(in.Text(40));
        if (!(nulls & 2)) ds.Fields()[1]->SetAsInteger(static_cast<int>(static_cast<std::uint32_t>(in.Word()) * 65537u));
        if (!(nulls & 4)) ds.Fields()[2]->SetAsFloat(static_cast<std::int16_t>(in.Word()) / 100.0);
        if (!(nulls & 8)) ds.Fields()[3]->SetAsExtended(in.Word() * 0.001L);
        if (!(nulls & 16)) ds.Fields()[4]->SetAsDateTime(40000 + in.Word() / 1024.0);
      }
      ds.First();
      while (w.WriteBlock(type, &ds)) {
      }
      std::size_t at = 0;
      while (at < written.size() && !rtl::SameText(written[at].first, type)) ++at;
      if (at == written.size()) written.push_back({type, {}});
      for (const std::string& row : Dump(ds)) written[at].second.push_back(row);
    }
    if (finish) {
      int count = 0;
      TMDateTime duration = 0;
      w.EndBackup(count, duration, true);
    }
  }
  std::vector<std::pair<std::string, std::vector<std::string>>> restored;
  Check(RestoreAll(path, coder, &restored) == (finish ? 0 : 2), "a sound backup's result");
  // Tables of one data type may come in any order of types.
  for (auto it = written.begin(); it != written.end();) it = it->second.empty() ? written.erase(it) : it + 1;
  auto byType = [](const auto& a, const auto& b) { return rtl::UpperCase(a.first) < rtl::UpperCase(b.first); };
  std::sort(written.begin(), written.end(), byType);
  std::sort(restored.begin(), restored.end(), byType);
  Check(restored.size() == written.size(), "a sound backup gives back every table");
  for (std::size_t t = 0; t < written.size(); ++t)
    Check(restored[t].second == written[t].second, "a sound backup gives back every row");

  // The same file with bytes changed, inserted or removed.
  std::string bytes = files.Get(path);
  for (int m = in.Byte() % 8; m > 0 && !bytes.empty(); --m) {
    const std::size_t pos = in.Word() * 7u % bytes.size();
    const std::uint8_t op = in.Byte();
    if (op % 3 == 0) bytes[pos] = static_cast<char>(in.Byte());
    else if (op % 3 == 1) bytes.erase(pos, 1 + in.Byte() % 16);
    else bytes.insert(pos, 1, static_cast<char>(in.Byte()));
  }
  files.Put(path, bytes);
  RestoreAll(path, coder, nullptr);
  return 0;
}
