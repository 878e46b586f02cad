// Row-level access of the row-store data set against its fields: the same
// stored values, the same reads, and no row where the fields must be used.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "baselib/mdataset.h"
#include "baselib/mdterror.h"

namespace {

// Columns: 0 integer, 1 extended, 2 string.
std::unique_ptr<TMDataSet> MakeSet() {
  auto ds = std::make_unique<TMDataSet>();
  const TMFieldType types[] = {mftInteger, mftExtended, mftString};
  for (int i = 0; i < 3; ++i) {
    TMField* f = ds->Fields().Add();
    f->SetName("c" + std::to_string(i));
    f->SetType(types[i]);
  }
  ds->Open();
  return ds;
}

// The bits of an extended value that the storage keeps.
bool SameBits(TMExtended a, TMExtended b) {
  const std::size_t n = std::numeric_limits<TMExtended>::digits == 64 ? 10 : sizeof(TMExtended);
  return std::memcmp(&a, &b, n) == 0;
}

// One write of a column: absent members are left unwritten (null).
struct Write {
  bool setInt = false;
  int i = 0;
  bool setExt = false;
  TMExtended x = 0;
  bool setStr = false;
  std::string s;
};

void ExpectSameRow(TMDataSet& fast, TMDataSet& slow) {
  TMDataSet::Row row = fast.ReadRow();
  ASSERT_NE(row, nullptr);
  for (int c = 0; c < 3; ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(fast.Fields()[c]->GetIsNull(), slow.Fields()[c]->GetIsNull());
    EXPECT_EQ(fast.Fields()[c]->GetAsString(), slow.Fields()[c]->GetAsString());
  }
  EXPECT_EQ(fast.RowInteger(row, 0), slow.Fields()[0]->GetAsInteger());
  EXPECT_TRUE(SameBits(fast.RowExtended(row, 1), slow.Fields()[1]->GetAsExtended()));
  EXPECT_TRUE(SameBits(fast.Fields()[1]->GetAsExtended(), slow.Fields()[1]->GetAsExtended()));
  std::string text = "left over from an earlier row, longer than most";
  fast.RowString(row, 2, text);
  EXPECT_EQ(text, slow.Fields()[2]->GetAsString());
}

TEST(DataSetRows, RowAccessStoresAndReadsLikeTheFields) {
  const int imax = std::numeric_limits<int>::max();
  const int imin = std::numeric_limits<int>::min();
  const TMExtended xmax = std::numeric_limits<TMExtended>::max();
  const TMExtended xtiny = std::numeric_limits<TMExtended>::denorm_min();
  const TMExtended inf = std::numeric_limits<TMExtended>::infinity();
  const TMExtended nan = std::numeric_limits<TMExtended>::quiet_NaN();
  const std::string longText(70000, 'x');
  // Each case writes a fresh row, then writes the second image over it.
  struct Case {
    const char* name;
    Write first, second;
  } cases[] = {
      {"nothing written", {}, {}},
      {"empty text", {false, 0, false, 0, true, ""}, {}},
      {"extremes", {true, imax, true, xmax, true, longText}, {true, imin, true, -xmax, true, "k"}},
      {"tiny and infinite", {true, 0, true, xtiny, true, "a"}, {true, -1, true, inf, true, ""}},
      {"nan", {true, 1, true, nan, true, "ab"}, {true, 1, true, nan, true, "ab"}},
      // An equal value is not written: 0 stays 0, not -0.
      {"zero then minus zero", {true, 0, true, 0.0L, true, "abc"}, {true, 0, true, -0.0L, true, "abc"}},
      {"text grows and shrinks", {false, 0, false, 0, true, "short"}, {false, 0, false, 0, true, longText}},
      {"long text then empty", {false, 0, false, 0, true, longText}, {false, 0, false, 0, true, ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto fast = MakeSet();
    auto slow = MakeSet();
    fast->Append();
    slow->Append();
    for (const Write* w : {&c.first, &c.second}) {
      TMDataSet::Row row = fast->WriteRow();
      ASSERT_NE(row, nullptr);
      if (w->setInt) {
        fast->SetRowInteger(row, 0, w->i);
        slow->Fields()[0]->SetAsInteger(w->i);
      }
      if (w->setExt) {
        fast->SetRowExtended(row, 1, w->x);
        slow->Fields()[1]->SetAsExtended(w->x);
      }
      if (w->setStr) {
        fast->SetRowString(row, 2, w->s);
        slow->Fields()[2]->SetAsString(w->s);
      }
      ExpectSameRow(*fast, *slow);
    }
  }
}

TEST(DataSetRows, AnUnwrittenTextIsNullAndAnEmptyOneIsNot) {
  auto ds = MakeSet();
  ds->Append();
  TMDataSet::Row row = ds->WriteRow();
  std::string text = "stale";
  ds->RowString(row, 2, text);
  EXPECT_EQ(text, "");
  EXPECT_TRUE(ds->Fields()[2]->GetIsNull());
  ds->SetRowString(row, 2, "");
  EXPECT_FALSE(ds->Fields()[2]->GetIsNull());
  EXPECT_EQ(ds->RowInteger(row, 0), 0);
  EXPECT_EQ(ds->RowExtended(row, 1), 0.0L);
}

TEST(DataSetRows, NoRowWhereTheFieldsMustBeUsed) {
  auto ds = MakeSet();
  EXPECT_EQ(ds->ReadRow(), nullptr);  // empty
  EXPECT_EQ(ds->WriteRow(), nullptr);
  ds->Append();
  ds->Append();
  ds->SetPosition(0);
  ds->Fields()[0]->SetAsInteger(5);
  EXPECT_EQ(ds->RowInteger(ds->ReadRow(), 0), 5);  // the cursor's row
  EXPECT_EQ(ds->WriteRow(), ds->ReadRow());

  {
    // An observer hears of every field change, so writes go through the
    // fields; reads tell it nothing and stay direct.
    TMDataInterface observer;
    observer.SetDataSet(ds.get());
    EXPECT_EQ(ds->WriteRow(), nullptr);
    EXPECT_NE(ds->ReadRow(), nullptr);
  }
  EXPECT_NE(ds->WriteRow(), nullptr);

  ds->ReadOnly = true;
  EXPECT_EQ(ds->WriteRow(), nullptr);
  EXPECT_NE(ds->ReadRow(), nullptr);
  ds->ReadOnly = false;

  // An outside row replaces the cursor's row as it does for the fields.
  void* outside = ds->GetExternalIndexData();
  ds->SetPosition(1);
  ds->UseExternalIndex(outside);
  EXPECT_EQ(ds->RowInteger(ds->ReadRow(), 0), 5);
  ds->UseExternalIndex(nullptr);
  EXPECT_EQ(ds->RowInteger(ds->ReadRow(), 0), 0);

  ds->Close();
  EXPECT_EQ(ds->ReadRow(), nullptr);
  EXPECT_EQ(ds->WriteRow(), nullptr);
  EXPECT_FALSE(ds->ColumnIs(0, mftInteger));
}

TEST(DataSetRows, ColumnTypes) {
  auto ds = MakeSet();
  EXPECT_TRUE(ds->ColumnIs(0, mftInteger));
  EXPECT_TRUE(ds->ColumnIs(1, mftExtended));
  EXPECT_TRUE(ds->ColumnIs(2, mftString));
  EXPECT_FALSE(ds->ColumnIs(2, mftInteger));
  EXPECT_FALSE(ds->ColumnIs(-1, mftInteger));
  EXPECT_FALSE(ds->ColumnIs(3, mftString));
}

// The error code a call raises as EMDataError, 0 when it raises nothing.
template <class F>
int DataErrorOf(F&& f) {
  try {
    f();
  } catch (const EMDataError& e) {
    return e.Code;
  }
  return 0;
}

// The record copies through TMRowWriter and TMRowReader against the same
// values written and read field by field, in every state of the set: both
// ways store and read the same, an observer hears of the same changes, and
// a set that refuses its fields refuses the copies with the same error.
TEST(DataSetRows, RecordCopiesBehaveAsTheFields) {
  enum State { kPlain, kObserved, kReadOnly, kEmpty, kClosed };
  const struct {
    const char* name;
    State state;
    bool direct;  // the writer goes straight to the row block
  } cases[] = {
      {"plain", kPlain, true},    {"observed", kObserved, false}, {"read-only", kReadOnly, false},
      {"empty", kEmpty, false},   {"closed", kClosed, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<TMDataSet> sets[2] = {MakeSet(), MakeSet()};
    int changes[2] = {0, 0};
    TMDataInterface observers[2];
    int errors[2][2] = {};
    std::string texts[2];
    for (int k = 0; k < 2; ++k) {
      TMDataSet& ds = *sets[k];
      if (c.state != kEmpty && c.state != kClosed) {
        ds.Append();
        ds.Fields()[2]->SetAsString("an old text, longer than the new one");
      }
      if (c.state == kObserved) {
        observers[k].OnNotify = [&changes, k](TMDataInterface*, TMDataInterfaceAction a, int) {
          if (a == mdaFieldChanged) ++changes[k];
        };
        observers[k].SetDataSet(&ds);
      }
      if (c.state == kReadOnly) ds.ReadOnly = true;
      if (c.state == kClosed) ds.Close();
      TMField *fi = ds.Fields()[0], *fx = ds.Fields()[1], *fs = ds.Fields()[2];
      if (k == 0) {
        const TMRowWriter w(ds);
        EXPECT_EQ(w.Direct(), c.direct);
        errors[k][0] = DataErrorOf([&] {
          w.Integer(fi, -7);
          w.Extended(fx, 12.5L);
          w.String(fs, "nowy");
        });
        errors[k][1] = DataErrorOf([&] {
          const TMRowReader r(ds);
          texts[k] = r.String(fs) + "|" + std::to_string(r.Integer(fi)) + "|" +
                     std::to_string(static_cast<double>(r.Extended(fx)));
        });
      } else {
        errors[k][0] = DataErrorOf([&] {
          fi->SetAsInteger(-7);
          fx->SetAsExtended(12.5L);
          fs->SetAsString("nowy");
        });
        errors[k][1] = DataErrorOf([&] {
          texts[k] = fs->GetAsString() + "|" + std::to_string(fi->GetAsInteger()) + "|" +
                     std::to_string(static_cast<double>(fx->GetAsExtended()));
        });
      }
    }
    EXPECT_EQ(errors[0][0], errors[1][0]);
    EXPECT_EQ(errors[0][1], errors[1][1]);
    EXPECT_EQ(texts[0], texts[1]);
    EXPECT_EQ(changes[0], changes[1]);
    if (c.state == kObserved) {
      EXPECT_EQ(changes[0], 3);
    }
    if (c.state == kReadOnly) {
      EXPECT_EQ(errors[0][0], 344);
    }
    if (c.state == kPlain) {
      EXPECT_EQ(texts[0], "nowy|-7|12.500000");
    }
  }
}

// A column read or written as another type goes through its field's
// conversion, as the field would.
TEST(DataSetRows, RecordCopiesConvertAColumnOfAnotherType) {
  auto ds = MakeSet();
  ds->Append();
  const TMRowWriter w(*ds);
  ASSERT_TRUE(w.Direct());
  w.String(ds->Fields()[0], "42");
  w.Integer(ds->Fields()[2], 17);
  const TMRowReader r(*ds);
  EXPECT_EQ(r.Integer(ds->Fields()[0]), 42);
  EXPECT_EQ(r.String(ds->Fields()[2]), "17");
  EXPECT_EQ(r.Integer(ds->Fields()[2]), 17);
}

// Texts are cut from shared blocks: every row keeps its own texts while
// others are written over, grow, are nulled or deleted, and the blocks go
// when the last row does or the set closes.
TEST(DataSetRows, TextsInSharedBlocksStayTheirRows) {
  auto ds = MakeSet();
  const auto text = [](int r, int round) {
    return std::string(static_cast<std::size_t>(r % 7 == 0 ? 70000 + r : r % 50), static_cast<char>('a' + (r + round) % 26));
  };
  for (int round = 0; round < 2; ++round) {
    for (int r = 0; r < 3000; ++r) {
      ds->Append();
      ds->Fields()[2]->SetAsString(text(r, 0));
    }
    // Over every third row a longer text, a null over every fifth.
    for (int r = 0; r < 3000; r += 3) {
      ds->SetPosition(r);
      ds->Fields()[2]->SetAsString(text(r, 1) + "+");
    }
    for (int r = 0; r < 3000; r += 5) {
      ds->SetPosition(r);
      ds->Fields()[2]->SetNull();
    }
    // Every other row goes, from the top.
    for (int r = 2999; r >= 0; r -= 2) {
      ds->SetPosition(r);
      ds->Delete();
    }
    for (int r = 0, row = 0; r < 3000; r += 2, ++row) {
      ds->SetPosition(row);
      const std::string want = r % 5 == 0 ? "" : r % 3 == 0 ? text(r, 1) + "+" : text(r, 0);
      ASSERT_EQ(ds->Fields()[2]->GetAsString(), want) << r;
      ASSERT_EQ(ds->Fields()[2]->GetIsNull(), r % 5 == 0 || want.empty()) << r;
    }
    ds->Clear();
    EXPECT_EQ(ds->GetCount(), 0);
  }
}

// A set cleared with nobody watching drops its rows at once and is left as
// one cleared row by row: empty, cursor off, and usable again; user data
// still reaches its handler, row by row.
TEST(DataSetRows, ClearLeavesTheSetAsRowByRow) {
  for (bool withData : {false, true}) {
    SCOPED_TRACE(withData);
    auto ds = MakeSet();
    std::vector<int> handed;
    int data[600];
    if (withData) ds->OnDeleteData = [&handed](TMCustomDataSet*, void* d) { handed.push_back(*static_cast<int*>(d)); };
    for (int r = 0; r < 600; ++r) {
      data[r] = r;
      ds->AppendData(&data[r]);
      ds->Fields()[2]->SetAsString(std::string(static_cast<std::size_t>(r % 40), 'c'));
    }
    ds->SetPosition(250);
    ds->Clear();
    EXPECT_EQ(ds->GetCount(), 0);
    EXPECT_EQ(ds->GetPosition(), -1);
    EXPECT_TRUE(ds->Eof());
    EXPECT_TRUE(ds->Bof());
    EXPECT_EQ(handed.size(), withData ? 600u : 0u);
    ds->Append();
    EXPECT_TRUE(ds->Fields()[2]->GetIsNull());
    ds->Fields()[2]->SetAsString("again");
    EXPECT_EQ(ds->Fields()[2]->GetAsString(), "again");
    EXPECT_EQ(ds->GetPosition(), 0);
  }
}

}  // namespace
