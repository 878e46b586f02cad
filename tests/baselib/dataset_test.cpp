/*
 * Drives a row-store data set through its public calls and compares fields, cursor, bookmarks,
 * sorting, notifications and errors with expected values. Small helpers build a set from a column
 * list, fill it with integers, read a column back, turn a raised data error into its number and
 * log what an observer hears. Tests run under a fixture that pins the regional settings, because
 * many expected texts contain a decimal comma or a formatted date. Several tables act on one
 * shared set, so a step starts from the rows, cursor and flags that the step before it left.
 * Adding or moving a step there changes what the later ones must expect.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "baselib/mdataset.h"
#include "baselib/mdterror.h"
#include "rtl/regional.h"
#include "rtl/sysutils.h"

namespace {

using Columns = std::vector<std::pair<std::string, TMFieldType>>;

// Fields go in before Open, since a field added to a set that is already open stays unbound.
// Passing `open` as false is for tests that still have to rename or retype fields, which an open
// set refuses with error 342.
std::unique_ptr<TMDataSet> MakeSet(const Columns& cols, bool open = true) {
  auto ds = std::make_unique<TMDataSet>();
  for (const auto& [name, type] : cols) {
    TMField* f = ds->Fields().Add();
    f->SetName(name);
    f->SetType(type);
  }
  if (open) ds->Open();
  return ds;
}

// A set with one integer column "v" holding `values` in order.
std::unique_ptr<TMDataSet> IntSet(const std::vector<int>& values) {
  // The "id" column holds the row's original index. After a sort it tells which row a value came
  // from, so a test can see that rows moved whole and not just their "v" values.
  auto ds = MakeSet({{"v", mftInteger}, {"id", mftInteger}});
  for (std::size_t i = 0; i < values.size(); ++i) {
    ds->Append();
    ds->FieldByName("v")->SetAsInteger(values[i]);
    ds->FieldByName("id")->SetAsInteger(static_cast<int>(i));
  }
  return ds;
}

// Walks the whole set and so moves the cursor: afterwards it stands on the last row with Eof set.
// Checks of position or flags have to come before this call.
std::vector<int> Column(TMDataSet& ds, const std::string& name) {
  std::vector<int> out;
  for (ds.First(); !ds.Eof(); ds.Next()) out.push_back(ds.FieldByName(name)->GetAsInteger());
  return out;
}

// The code of the EMDataError that `fn` raises, 0 when it raises nothing.
int CodeOf(const std::function<void()>& fn) {
  // Other exception types are not caught here, so they reach the test framework and fail the test
  // instead of being mistaken for 0.
  try {
    fn();
  } catch (const EMDataError& e) {
    return e.Code;
  }
  return 0;
}

// Records what an observer is told.
struct Recorder {
  // The handler is set first and the set attached second, so the attach notice lands in the log;
  // the clear then drops it and a test starts from an empty log. The handler captures `this`, so a
  // Recorder must stay at the address where it was built.
  explicit Recorder(TMCustomDataSet* ds) {
    iface.OnNotify = [this](TMDataInterface*, TMDataInterfaceAction a, int p) { log.emplace_back(a, p); };
    iface.SetDataSet(ds);
    log.clear();
  }
  int Count(TMDataInterfaceAction a) const {
    return static_cast<int>(std::count_if(log.begin(), log.end(), [a](const auto& e) { return e.first == a; }));
  }
  std::vector<std::pair<int, int>> log;  // before iface: its destructor still reports
  TMDataInterface iface;
};

// Fixed regional settings: the date-time texts do not depend on the machine.
class DataSetTest : public ::testing::Test {
 protected:
  // The comma and the date order chosen here appear directly in expected texts, such as "2,5" for
  // 2.5 and "06.05.2001 07:08:09". Changing a setting means changing those rows too.
  void SetUp() override {
    platform::RegionalSettings r;
    r.shortDateFormat = "dd.mm.yyyy";
    r.longTimeFormat = "hh:nn:ss";
    r.dateSeparator = '.';
    r.timeSeparator = ':';
    r.decimalSeparator = ',';
    rtl::SetRegional(r);
  }
  // Both settings are global state. The language is put back here as well, so a test that stops
  // halfway through its English checks does not hand that language to the next one.
  void TearDown() override {
    rtl::ResetRegional();
    EMException::Language = 0;
  }
};

// Names are trimmed, then checked, and compared with the other fields without regard to case: "
// cENA " clashes with "Cena". The illegal first character is reported with the trimmed name, the
// clash with the name as given. A refused name leaves the field's old, empty one in place. Two
// unnamed fields do not clash, and "x12" beside "x1" shows that a shared beginning is no clash.
TEST_F(DataSetTest, NameRules) {
  struct Case {
    const char* other;  // the name of another field in the list
    const char* name;   // given to the second field
    int code;
    const char* param;  // of the error
    const char* stored;
  } cases[] = {
      {"a", " 1abc", 333, "1abc", ""},
      {"a", "ab-c", 332, "ab-c", ""},
      {"a", "ną", 332, "ną", ""},
      {"Cena", " cENA ", 334, " cENA ", ""},
      {"", "", 0, "", ""},
      {"", "  _x9  ", 0, "", "_x9"},
      {"x1", "x12", 0, "", "x12"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto ds = MakeSet({{c.other, mftString}, {"", mftString}}, false);
    TMField* f = ds->Fields().GetFields(1);
    try {
      f->SetName(c.name);
      // Reached when SetName returned normally, so a row that expects an error fails here instead
      // of passing unnoticed.
      EXPECT_EQ(c.code, 0);
    } catch (const EMDataError& e) {
      EXPECT_EQ(e.Code, c.code);
      EXPECT_EQ(e.Param, c.param);
    }
    EXPECT_EQ(f->FieldName(), c.stored);
  }
}

TEST_F(DataSetTest, RenameAndRetypeOfAnOpenSet) {
  auto ds = MakeSet({{"kod", mftString}});
  TMField* f = ds->FieldByName("KOD");
  EXPECT_EQ(CodeOf([&] { f->SetName("  kod "); }), 0);  // the same name: nothing to do
  // An open set refuses a real change of name or type, while setting the value already held
  // passes, as the checks on both sides of these two show.
  EXPECT_EQ(CodeOf([&] { f->SetName("nazwa"); }), 342);
  EXPECT_EQ(CodeOf([&] { f->SetType(mftInteger); }), 342);
  EXPECT_EQ(CodeOf([&] { f->SetType(mftString); }), 0);
  ds->Close();
  f->SetName("nazwa");
  f->SetName("Nazwa");  // its own name in other letters is no clash
  EXPECT_EQ(f->FieldName(), "Nazwa");
  f->SetType(mftInteger);
  // The two lookups differ on a missing name: FindField returns null, FieldByName raises 337. The
  // next lookup also shows that FieldByName trims its argument and ignores case.
  EXPECT_EQ(ds->FindField("kod"), nullptr);
  EXPECT_EQ(CodeOf([&] { ds->FieldByName("kod"); }), 337);
  EXPECT_EQ(ds->FieldByName(" NAZWA")->DataType(), mftInteger);
  EXPECT_EQ(CodeOf([&] { ds->Fields().GetFields(1); }), 336);
}

// Writes through one setter and reads through one reader on a column of
// each type: the text of the value read, or "W<code>"/"R<code>" for the
// error of the write or the read.
TEST_F(DataSetTest, ConversionTable) {
  using Write = std::function<void(TMField&)>;
  using Read = std::function<std::string(TMField&)>;
  // These factories capture the value by copy, so the returned writer can sit in the table and run
  // later, once the row's own set exists.
  auto S = [](std::string v) -> Write { return [v](TMField& f) { f.SetAsString(v); }; };
  auto I = [](int v) -> Write { return [v](TMField& f) { f.SetAsInteger(v); }; };
  auto F = [](double v) -> Write { return [v](TMField& f) { f.SetAsFloat(v); }; };
  auto X = [](long double v) -> Write { return [v](TMField& f) { f.SetAsExtended(v); }; };
  auto D = [](double v) -> Write { return [v](TMField& f) { f.SetAsDateTime(v); }; };
  Read rs = [](TMField& f) { return f.GetAsString(); };
  // Numbers are turned into text so that one string column of the table can hold a value read as
  // any type. The fixed precision keeps the expected texts short; for example 12.345 prints as
  // "12.345".
  Read ri = [](TMField& f) { return rtl::IntToStr(f.GetAsInteger()); };
  Read rf = [](TMField& f) { return rtl::Format("%.6g", f.GetAsFloat()); };
  Read rx = [](TMField& f) { return rtl::Format("%.6Lg", f.GetAsExtended()); };
  Read rd = [](TMField& f) { return rtl::Format("%.6f", f.GetAsDateTime()); };
  // The whole part counts days and the fraction is the share of the day gone: 7*3600 + 8*60 + 9 =
  // 25689 seconds, and 25689 / 86400 is about 0.297326.
  const double may6 = 37017.0 + (7 * 3600 + 8 * 60 + 9) / 86400.0;  // 2001-05-06 07:08:09

  // Floats become integers by rounding halves away from zero (2.5 to 3, -2.5 to -3), while
  // date-times are cut (36000.75 to 36000, -1.75 to -1). A value too large for an integer fails
  // where the conversion happens: 1e12 fails on the write into an integer column (W310), but a
  // float column stores it and fails on the integer read (R310). A string column keeps a date-time
  // as bare digits and reads that form back, yet refuses "06.05.2001", which a date-time column
  // accepts.
  struct Case {
    TMFieldType col;
    Write write;
    Read read;
    std::string expected;
  } cases[] = {
      // string column
      {mftString, I(42), rs, "42"},
      {mftString, S("42"), ri, "42"},
      {mftString, S("2,5"), ri, "0"},  // not a whole number: 0, no error
      {mftString, S(" 2.5 "), rf, "2.5"},
      {mftString, S("2,5"), rx, "2.5"},
      {mftString, S("abc"), rf, "R302"},
      {mftString, S("abc"), rx, "R303"},
      {mftString, F(2.5), rs, "2,5"},
      {mftString, X(3.0L), rs, "3"},
      {mftString, D(may6), rs, "20010506070809000"},
      {mftString, D(may6), rd, rtl::Format("%.6f", may6)},
      {mftString, S("06.05.2001"), rd, "R322"},
      // integer column
      {mftInteger, S("17"), ri, "17"},
      {mftInteger, S("abc"), ri, "0"},
      {mftInteger, I(-8), rs, "-8"},
      {mftInteger, I(17), rf, "17"},
      {mftInteger, I(17), rx, "17"},
      {mftInteger, I(36000), rd, "36000.000000"},
      {mftInteger, F(2.5), ri, "3"},
      {mftInteger, F(-2.5), ri, "-3"},
      {mftInteger, F(1e12), ri, "W310"},
      {mftInteger, X(3.5L), ri, "4"},
      {mftInteger, X(-1e12L), ri, "W314"},
      {mftInteger, D(36000.75), ri, "36000"},
      {mftInteger, D(-1.75), ri, "-1"},
      {mftInteger, D(1e12), ri, "W318"},
      // float column
      {mftFloat, S("12,345"), rf, "12.345"},
      {mftFloat, S("1.234,5"), rf, "W302"},
      {mftFloat, S(""), rf, "W302"},
      {mftFloat, I(7), rs, "7"},
      {mftFloat, F(2.5), ri, "3"},
      {mftFloat, F(1e12), ri, "R310"},
      {mftFloat, F(0.25), rx, "0.25"},
      {mftFloat, D(1.5), rf, "1.5"},
      {mftFloat, F(1.5), rd, "1.500000"},
      // extended column
      {mftExtended, S("x"), rx, "W303"},
      {mftExtended, S("-0,125"), rx, "-0.125"},
      {mftExtended, X(2.5L), rs, "2,5"},
      {mftExtended, X(3.5L), ri, "4"},
      {mftExtended, X(-1e12L), ri, "R314"},
      {mftExtended, F(0.5), rx, "0.5"},
      {mftExtended, X(0.75L), rf, "0.75"},
      {mftExtended, X(2.25L), rd, "2.250000"},
      // date-time column
      {mftDateTime, S("06.05.2001 07:08:09"), rd, rtl::Format("%.6f", may6)},
      {mftDateTime, S("06.05.2001"), rd, "37017.000000"},
      {mftDateTime, S("bad"), rd, "W304"},
      {mftDateTime, D(may6), rs, "06.05.2001 07:08:09"},
      {mftDateTime, I(36000), rd, "36000.000000"},
      {mftDateTime, D(36000.75), ri, "36000"},
      {mftDateTime, D(1e12), ri, "R318"},
      {mftDateTime, D(2.5), rf, "2.5"},
      {mftDateTime, D(2.5), rx, "2.5"},
      {mftDateTime, F(3.25), rd, "3.250000"},
  };
  for (std::size_t n = 0; n < std::size(cases); ++n) {
    const Case& c = cases[n];
    SCOPED_TRACE("case " + std::to_string(n));
    auto ds = MakeSet({{"c", c.col}});
    ds->Append();
    TMField& f = *ds->FieldByName("c");
    std::string got;
    // The inner try handles errors of the read, so what reaches the outer handler comes from the
    // write. That is what tells "R310" from "W310", where the code alone is the same. Both
    // handlers also require the error to name the field.
    try {
      c.write(f);
      try {
        got = c.read(f);
      } catch (const EMDataError& e) {
        got = "R" + std::to_string(e.Code);
        EXPECT_EQ(e.Param, "c");
      }
    } catch (const EMDataError& e) {
      got = "W" + std::to_string(e.Code);
      EXPECT_EQ(e.Param, "c");
    }
    EXPECT_EQ(got, c.expected);
  }
}

// A freshly appended row starts with its fields null. Reading one raises nothing and gives a
// neutral value of the type asked for, whatever the column's own type. A null date-time reads as
// 25569 and not as 0, so callers cannot test for zero to find a null date.
TEST_F(DataSetTest, NullFieldsReadNeutralValues) {
  for (TMFieldType t : {mftString, mftInteger, mftFloat, mftExtended, mftDateTime}) {
    SCOPED_TRACE(static_cast<int>(t));
    auto ds = MakeSet({{"c", t}});
    ds->Append();
    TMField& f = *ds->FieldByName("c");
    EXPECT_TRUE(f.GetIsNull());
    EXPECT_EQ(f.GetAsString(), "");
    EXPECT_EQ(f.GetAsInteger(), 0);
    EXPECT_EQ(f.GetAsFloat(), 0.0);
    EXPECT_EQ(f.GetAsExtended(), 0.0L);
    EXPECT_EQ(f.GetAsDateTime(), 25569.0);  // 1970-01-01
    EXPECT_EQ(f.ToIntegerSQL(), "null");
    // A value, then null again.
    f.SetAsInteger(1);
    EXPECT_FALSE(f.GetIsNull());
    f.SetNull();
    EXPECT_TRUE(f.GetIsNull());
    EXPECT_EQ(f.GetAsInteger(), 0);
  }
  // An empty text is a value, not null.
  auto ds = MakeSet({{"s", mftString}});
  ds->Append();
  ds->FieldByName("s")->SetAsString("");
  // A null text also reads as "", so the setter cannot skip this write just because the texts are
  // equal; it has to look at the null state as well.
  EXPECT_FALSE(ds->FieldByName("s")->GetIsNull());
}

// The two numbers are the expected codes on a closed and on an empty set, 0 meaning that the call
// succeeds. Reading the previous value needs an open set but no row, and Insert works on an empty
// set because it makes the row. A field without an owner fails with 331 in both states.
TEST_F(DataSetTest, ValueAccessNeedsAnOpenNonEmptySet) {
  auto ds = MakeSet({{"c", mftInteger}}, false);
  TMField& f = *ds->FieldByName("c");
  TMField loose(nullptr);
  struct Case {
    const char* what;
    std::function<void()> fn;
    int closed;
    int empty;
  } cases[] = {
      {"GetAsString", [&] { f.GetAsString(); }, 341, 343},
      {"SetAsInteger", [&] { f.SetAsInteger(1); }, 341, 343},
      {"GetIsNull", [&] { f.GetIsNull(); }, 341, 343},
      {"GetWasNull", [&] { f.GetWasNull(); }, 341, 0},
      {"GetPreviousInteger", [&] { f.GetPreviousInteger(); }, 341, 0},
      {"Delete", [&] { ds->Delete(); }, 341, 343},
      {"SetBookmark", [&] { ds->SetBookmark(true); }, 341, 343},
      {"Exchange", [&] { ds->Exchange(0); }, 341, 343},
      {"Insert", [&] { ds->Insert(); }, 341, 0},
      {"Loose field", [&] { loose.GetAsString(); }, 331, 331},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Closing and opening again drops the rows, so the row that the Insert case adds is gone
    // before the next case needs an empty set.
    ds->Close();
    EXPECT_EQ(CodeOf(c.fn), c.closed);
    ds->Open();
    EXPECT_EQ(CodeOf(c.fn), c.empty);
  }
  EXPECT_EQ(EMDataError(343, "").KelCode(), "DT/343");
}

// The comparison with the stored value comes before the read-only check: writing 5 over 5 is no
// change and passes, 6 over 5 raises 344. Code that writes back unchanged values therefore works
// on a read-only set.
TEST_F(DataSetTest, ReadOnlyRefusesChangesButNotEqualValues) {
  auto ds = IntSet({5});
  ds->ReadOnly = true;
  TMField& v = *ds->FieldByName("v");
  EXPECT_EQ(CodeOf([&] { v.SetAsInteger(5); }), 0);
  EXPECT_EQ(CodeOf([&] { v.SetAsInteger(6); }), 344);
  EXPECT_EQ(CodeOf([&] { v.SetNull(); }), 344);
  EXPECT_EQ(CodeOf([&] { ds->Append(); }), 344);
  EXPECT_EQ(CodeOf([&] { ds->Delete(); }), 344);
  EXPECT_EQ(v.GetAsInteger(), 5);
}

// SetPosition clamps into 0..3 without touching the flags here, while relative moves report
// running off an end. From row 2, MoveBy(5) aims at 7, stops at 3 and sets Eof; from row 0,
// MoveBy(-4) stays at 0 and sets Bof. First and Last clear both flags when the set has rows. The
// steps share one set, so a flag set by one step is still there for the next.
TEST_F(DataSetTest, CursorClampingAndFlags) {
  auto ds = IntSet({10, 11, 12, 13});
  enum Op { kSet, kFirst, kNext, kPrior, kLast, kMoveBy };
  struct Step {
    Op op;
    int arg;
    int pos;
    bool eof;
    bool bof;
  } steps[] = {
      {kFirst, 0, 0, false, false}, {kSet, -3, 0, false, false}, {kSet, 10, 3, false, false},
      {kNext, 0, 3, true, false},   {kMoveBy, -1, 3, true, false},  // Eof blocks MoveBy
      {kFirst, 0, 0, false, false}, {kMoveBy, 2, 2, false, false},  {kMoveBy, 5, 3, true, false},
      {kFirst, 0, 0, false, false}, {kMoveBy, -4, 0, false, true},  {kFirst, 0, 0, false, false},
      {kPrior, 0, 0, false, true},  {kNext, 0, 1, false, true},     // Next leaves Bof alone
      {kLast, 0, 3, false, false},  {kPrior, 0, 2, false, false},   {kNext, 0, 3, false, false},
  };
  for (std::size_t n = 0; n < std::size(steps); ++n) {
    const Step& s = steps[n];
    SCOPED_TRACE("step " + std::to_string(n));
    switch (s.op) {
      case kSet: ds->SetPosition(s.arg); break;
      case kFirst: ds->First(); break;
      case kNext: ds->Next(); break;
      case kPrior: ds->Prior(); break;
      case kLast: ds->Last(); break;
      case kMoveBy: ds->MoveBy(s.arg); break;
    }
    EXPECT_EQ(ds->GetPosition(), s.pos);
    EXPECT_EQ(ds->Eof(), s.eof);
    EXPECT_EQ(ds->Bof(), s.bof);
    // The rows hold 10 to 13, so this shows that field reads follow the cursor and that the
    // reported index is not just a number kept beside it.
    EXPECT_EQ(ds->FieldByName("v")->GetAsInteger(), 10 + s.pos);
  }
  // An empty set: both flags, no position.
  auto empty = IntSet({});
  empty->First();
  EXPECT_TRUE(empty->Eof() && empty->Bof());
  empty->Last();
  EXPECT_TRUE(empty->Eof() && empty->Bof());
  EXPECT_EQ(empty->GetPosition(), -1);
  empty->Close();
  // Position and count can be asked of a closed set: they answer -1 and 0 where value access would
  // raise 341.
  EXPECT_EQ(empty->GetPosition(), -1);
  EXPECT_EQ(empty->GetCount(), 0);
}

// A new row takes the cursor's index and pushes the old row on: inserting 0 at index 1 of {1, 2,
// 3} gives {1, 0, 2, 3} with the cursor still at 1. Deleting keeps the index, unless the last row
// went and the cursor has to step back.
TEST_F(DataSetTest, InsertAndDeleteMoveTheCursor) {
  struct Case {
    std::vector<int> rows;
    int at;
    bool insert;
    int pos;                // after the operation
    std::vector<int> left;  // the "v" column afterwards
    bool flags;             // Eof and Bof set
  } cases[] = {
      {{1, 2, 3}, 2, false, 1, {1, 2}, false},   // the last row: cursor on the new last row
      {{1, 2, 3}, 1, false, 1, {1, 3}, false},   // a middle row: same index
      {{1, 2, 3}, 0, false, 0, {2, 3}, false},
      {{7}, 0, false, -1, {}, true},             // the only row
      {{1, 2, 3}, 1, true, 1, {1, 0, 2, 3}, false},
      {{}, 0, true, 0, {0}, true},  // inserting leaves the flags alone
  };
  for (const Case& c : cases) {
    auto ds = IntSet(c.rows);
    // On an empty set this call raises both flags, which is what the last table row relies on:
    // Insert then adds a row and the flags are still up.
    ds->First();
    ds->SetPosition(c.at);
    if (c.insert) {
      ds->Insert();
      ds->FieldByName("v")->SetAsInteger(0);
    } else {
      ds->Delete();
    }
    EXPECT_EQ(ds->GetPosition(), c.pos);
    if (c.flags) {
      EXPECT_TRUE(ds->Eof() && ds->Bof());
    } else {
      EXPECT_FALSE(ds->Bof());
    }
    // Comes last because reading the column moves the cursor and changes Eof.
    EXPECT_EQ(Column(*ds, "v"), c.left);
  }
}

TEST_F(DataSetTest, BookmarksTravelWithTheirRows) {
  auto ds = IntSet({0, 1, 2, 3, 4});
  auto marks = [&] {
    std::vector<int> m;
    for (int i = 0; i < ds->GetBookmarkCount(); ++i) m.push_back(ds->GetBookmarkPositions(i));
    return m;
  };
  // Marks start on 1, 2 and 3. The insert before row 2 shifts the last two, giving 1, 3, 4.
  // Deleting row 1 takes its mark along and moves the rest up, giving 2, 3. The rows now hold 0,
  // null, 2, 3, 4 in "v", so the exchange of rows 3 and 0 brings the value 3 and its mark to the
  // top and leaves marks 0, 2.
  for (int p : {1, 2, 3}) {
    ds->SetPosition(p);
    ds->SetBookmark(true);
  }
  ds->SetPosition(2);
  ds->Insert();  // before row 2, which moves on with the rows after it
  EXPECT_EQ(marks(), (std::vector<int>{1, 3, 4}));
  ds->SetPosition(1);
  ds->Delete();
  EXPECT_EQ(marks(), (std::vector<int>{2, 3}));
  for (int p : {2, 3}) {
    ds->SetPosition(p);
    EXPECT_TRUE(ds->GetBookmark());
    EXPECT_EQ(ds->FieldByName("v")->GetAsInteger(), p);  // still the rows they were set on
  }
  // Exchange carries the flags with the rows.
  ds->Exchange(0);
  EXPECT_EQ(ds->GetPosition(), 0);
  EXPECT_EQ(marks(), (std::vector<int>{0, 2}));
  EXPECT_EQ(ds->FieldByName("v")->GetAsInteger(), 3);
  // Walking the bookmarks.
  ds->SetPosition(4);
  ds->SetBookmark(true);
  // The walk starts from the last row on purpose: finding the first bookmark must not depend on
  // where the cursor stands. The loop ends when the search for a next bookmark returns false.
  ds->Last();
  std::vector<int> walked;
  for (bool ok = ds->GotoFirstBookmark(); ok; ok = ds->GotoNextBookmark()) walked.push_back(ds->GetPosition());
  EXPECT_EQ(walked, (std::vector<int>{0, 2, 4}));
  // Appending does not move bookmarks; closing drops them.
  ds->Append();
  EXPECT_EQ(marks(), (std::vector<int>{0, 2, 4}));
  ds->Close();
  ds->Open();
  EXPECT_EQ(ds->GetBookmarkCount(), 0);
}

// Sorting and searching by the "v" column against a reference value.
struct Sorter {
  // The two handlers work as a pair through `ref`: the set asks for the current row's value to be
  // remembered, then has other rows compared with it. The result describes the current row, so
  // mcrLess means that the row comes before the reference. Both handlers capture `this`, so the
  // Sorter must be alive during a sort or search.
  explicit Sorter(TMDataSet& ds) {
    ds.OnCacheCurrentValue = [this](TMCustomDataSet* s) { ref = s->FieldByName("v")->GetAsInteger(); };
    ds.OnCompareCurrentValue = [this](TMCustomDataSet* s, TMDSCompareResult& r) {
      const int v = s->FieldByName("v")->GetAsInteger();
      r = v < ref ? mcrLess : (v > ref ? mcrGreater : mcrEqual);
    };
  }
  int ref = 0;
};

// The values come from just 20 numbers, so the 97-row set is certain to hold duplicates, and the
// fixed seed gives the same rows on each run. Sizes 1 to 3 cover the smallest ranges the sort has
// to split.
TEST_F(DataSetTest, QuickSortOrdersRowsWithTheirValues) {
  std::mt19937 rng(7);
  for (int n : {1, 2, 3, 10, 97}) {
    std::vector<int> values;
    for (int i = 0; i < n; ++i) values.push_back(static_cast<int>(rng() % 20));
    auto ds = IntSet(values);
    Sorter sorter(*ds);
    int lastProgress = -1;
    ds->OnProgress = [&](TMCustomDataSet*, int p) { lastProgress = p; };
    // On the one-row set this clamps to row 0. The bookmark is set so that the check after the
    // sort has one to lose: sorting drops bookmarks and does not carry them with their rows.
    ds->SetPosition(1);
    ds->SetBookmark(true);
    ds->QuickSort();
    EXPECT_EQ(ds->GetPosition(), 0);
    EXPECT_EQ(ds->GetBookmarkCount(), 0);
    // The last report is for the last index, in whole percent, so it stays below 100: 9 * 100 / 10
    // = 90, and 96 * 100 / 97 = 98. Starting from -1 means that even one row has to produce a
    // report of 0.
    EXPECT_EQ(lastProgress, (n - 1) * 100 / n);
    std::vector<int> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(Column(*ds, "v"), sorted);
    // Every row kept its own id.
    for (ds->First(); !ds->Eof(); ds->Next())
      EXPECT_EQ(values[static_cast<std::size_t>(ds->FieldByName("id")->GetAsInteger())],
                ds->FieldByName("v")->GetAsInteger());
  }
}

// The rows must already be sorted. The result says how the row under the cursor relates to the
// sought value: 0 equal, -1 smaller, 1 greater. A missing value ends on a neighbour on either
// side: in {1, 3, 5, 7, 9}, 4 ends on 3 with -1 and 6 ends on 7 with 1. A caller that wants an
// insertion point must therefore look at the sign.
TEST_F(DataSetTest, QuickFindResults) {
  struct Case {
    std::vector<int> rows;
    int ref;
    int result;
    int value;  // of "v" under the cursor afterwards
  } cases[] = {
      {{5}, 9, -1, 5},        {{5}, 1, 1, 5},           {{5}, 5, 0, 5},
      {{1, 3, 5, 7, 9, 11, 13, 15}, 15, 0, 15},  {{1, 3, 5, 7, 9, 11, 13, 15}, 1, 0, 1},
      {{1, 3, 5, 7, 9, 11, 13, 15}, 7, 0, 7},    {{1, 3, 5, 7, 9, 11, 13, 15}, 0, 1, 1},
      {{1, 3, 5, 7, 9, 11, 13, 15}, 16, -1, 15}, {{1, 3, 5, 7, 9}, 4, -1, 3},
      {{1, 3, 5, 7, 9}, 6, 1, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ref);
    auto ds = IntSet(c.rows);
    Sorter sorter(*ds);
    sorter.ref = c.ref;
    ds->OnCacheCurrentValue = nullptr;  // searching needs only the comparison
    ds->SetPosition(1);
    Recorder rec(ds.get());
    EXPECT_EQ(ds->QuickFind(), c.result);
    EXPECT_EQ(ds->FieldByName("v")->GetAsInteger(), c.value);
    // The search moves the cursor inside a scroll update. The counter has to return to 0 and the
    // observer hears exactly two such notices, however many rows were probed.
    EXPECT_EQ(ds->GetScrollUpdateCount(), 0);
    EXPECT_EQ(rec.Count(mdaScrollUpdate), 2);
  }
}

// Sorting needs both handlers and fails with 347 if either is absent; searching fails with 348
// without the comparison. An empty set needs neither: the sort does nothing and the search answers
// -1. A closed set still raises 341.
TEST_F(DataSetTest, SortAndSearchNeedTheirEvents) {
  auto ds = IntSet({2, 1});
  ds->OnCompareCurrentValue = [](TMCustomDataSet*, TMDSCompareResult&) {};
  EXPECT_EQ(CodeOf([&] { ds->QuickSort(); }), 347);
  ds->OnCompareCurrentValue = nullptr;
  ds->OnCacheCurrentValue = [](TMCustomDataSet*) {};
  EXPECT_EQ(CodeOf([&] { ds->QuickSort(); }), 347);
  EXPECT_EQ(CodeOf([&] { ds->QuickFind(); }), 348);
  auto empty = IntSet({});
  EXPECT_EQ(CodeOf([&] { empty->QuickSort(); }), 0);
  EXPECT_EQ(empty->QuickFind(), -1);
  empty->Close();
  EXPECT_EQ(CodeOf([&] { empty->QuickFind(); }), 341);
}

// The table is one running story. The cursor starts on row 2; append moves it to 3, delete back to
// 2, and the exchange to 1. Clear, with an observer attached, then deletes row by row: row 1, the
// row that took its place, and finally row 0 with the bookmark set earlier. Append and delete send
// a row notice alone, although the cursor moves with them.
TEST_F(DataSetTest, NotificationsSentAndNotSent) {
  auto ds = IntSet({1, 2, 3});
  TMField& v = *ds->FieldByName("v");
  struct Case {
    const char* what;
    std::function<void()> fn;
    std::vector<std::pair<int, int>> expected;
  } cases[] = {
      {"equal value", [&] { v.SetAsInteger(v.GetAsInteger()); }, {}},
      {"equal value as text", [&] { v.SetAsString(v.GetAsString()); }, {}},
      {"new value", [&] { v.SetAsInteger(99); }, {{mdaFieldChanged, 0}}},
      {"null of a null", [&] { ds->FieldByName("id")->SetNull(); ds->FieldByName("id")->SetNull(); },
       {{mdaFieldChanged, 1}}},
      {"same position", [&] { ds->SetPosition(ds->GetPosition()); }, {}},
      {"clamped to the same position", [&] { ds->SetPosition(100); }, {}},
      {"new position", [&] { ds->SetPosition(0); }, {{mdaPositionChanged, 0}}},
      {"bookmark twice", [&] { ds->SetBookmark(true); ds->SetBookmark(true); }, {{mdaBookmarkChanged, 0}}},
      {"append", [&] { ds->Append(); }, {{mdaRowInserted, 0}}},
      {"delete", [&] { ds->Delete(); }, {{mdaRowDeleted, 0}}},
      {"refresh", [&] { v.Refresh(); ds->Fields().RefreshAll(); }, {{mdaFieldChanged, 0}, {mdaFieldChanged, -1}}},
      {"exchange", [&] { ds->Exchange(1); }, {{mdaBeginUpdate, 0}, {mdaPositionChanged, 0}, {mdaEndUpdate, 0}}},
      // From row 1 down to row 0, whose bookmark goes first.
      {"clear", [&] { ds->Clear(); },
       {{mdaBeginUpdate, 0},
        {mdaRowDeleted, 0},
        {mdaRowDeleted, 0},
        {mdaBookmarkChanged, 0},
        {mdaRowDeleted, 0},
        {mdaEndUpdate, 0}}},
      {"clear an empty set", [&] { ds->Clear(); }, {}},
      {"close", [&] { ds->Close(); }, {{mdaClosed, 0}}},
      {"open", [&] { ds->Open(); }, {{mdaOpened, 0}}},
  };
  Recorder rec(ds.get());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Just the log starts afresh here; the set keeps the state that the earlier cases gave it.
    rec.log.clear();
    c.fn();
    EXPECT_EQ(rec.log, c.expected);
  }
  // Attaching and detaching are told to the observer itself.
  rec.log.clear();
  rec.iface.SetDataSet(nullptr);
  rec.iface.SetDataSet(ds.get());
  // Attaching to the set it already has is no change, so the log ends with one attach notice and
  // not two.
  rec.iface.SetDataSet(ds.get());
  EXPECT_EQ(rec.log, (std::vector<std::pair<int, int>>{{mdaDetached, 0}, {mdaAttached, 0}}));
  ds.reset();  // the data set detaches its observers
  EXPECT_EQ(rec.iface.DataSet(), nullptr);
}

// An observer is told of its detaching while it still sees the set, and it
// leaves the set's list even when its handler fails or detaches it again.
TEST_F(DataSetTest, DetachingIsToldBeforeTheObserverLeaves) {
  auto ds = MakeSet({{"s", mftString}});
  ds->Append();
  ds->FieldByName("s")->SetAsString("ostatni");
  TMDataInterface iface;
  std::vector<std::string> seen;
  bool fail = false, again = false;
  iface.OnNotify = [&](TMDataInterface* who, TMDataInterfaceAction a, int) {
    if (a != mdaDetached) return;
    // Reading the field inside the handler shows that the set is still attached and usable at that
    // moment, not just that the pointer is set.
    seen.push_back(who->DataSet() == ds.get() ? who->GetEditText("s") : "(no set)");
    if (again) who->SetDataSet(nullptr);  // told once, no second notice
    if (fail) throw std::runtime_error("observer fails");
  };
  iface.SetDataSet(ds.get());
  iface.SetDataSet(nullptr);
  EXPECT_EQ(seen, std::vector<std::string>{"ostatni"});

  for (bool failing : {false, true}) {
    SCOPED_TRACE(failing);
    seen.clear();
    fail = failing;
    again = !failing;
    iface.SetDataSet(ds.get());
    if (failing) {
      // The handler's exception reaches whoever detaches the observer, but the link is cut all the
      // same, as the null data set checked afterwards shows.
      EXPECT_THROW(iface.SetDataSet(nullptr), std::runtime_error);
    } else {
      iface.SetDataSet(nullptr);
    }
    EXPECT_EQ(seen, std::vector<std::string>{"ostatni"});
    EXPECT_EQ(iface.DataSet(), nullptr);
    // The new row starts with a null text, so it is given the same one again; the next round's
    // handler reads it from the current row.
    ds->Append();  // the set no longer tells it anything
    ds->FieldByName("s")->SetAsString("ostatni");
    EXPECT_EQ(seen.size(), 1u);
  }

  // A failing handler does not stop the set's teardown.
  fail = true;
  again = false;
  seen.clear();
  iface.SetDataSet(ds.get());
  // Here the exception must stay inside the set: it is being destroyed, and an exception leaving a
  // destructor would end the program.
  ds.reset();
  EXPECT_EQ(seen.size(), 1u);
  EXPECT_EQ(iface.DataSet(), nullptr);
}

TEST_F(DataSetTest, UserDataExternalRowAndCopies) {
  auto ds = MakeSet({{"s", mftString}, {"n", mftInteger}});
  std::vector<void*> freed;
  ds->OnDeleteData = [&](TMCustomDataSet*, void* d) { freed.push_back(d); };
  int a = 0, b = 0;
  ds->AppendData(&a);
  ds->FieldByName("s")->SetAsString("first row, long enough to need its own cell");
  ds->Append();
  ds->FieldByName("s")->SetAsString("second");
  ds->AppendData(&b);
  ds->SetPosition(0);
  EXPECT_EQ(ds->GetData(), &a);

  // An outside row takes the place of the cursor row for field access.
  void* first = ds->GetExternalIndexData();
  ds->SetPosition(1);
  // The call returns the outside row that was in use before, null at first and `first` on the
  // second call, so a caller can put back what it replaced.
  EXPECT_EQ(ds->UseExternalIndex(first), nullptr);
  EXPECT_EQ(ds->FieldByName("s")->GetAsString(), "first row, long enough to need its own cell");
  ds->FieldByName("n")->SetAsInteger(5);
  EXPECT_EQ(ds->UseExternalIndex(nullptr), first);
  EXPECT_TRUE(ds->FieldByName("n")->GetIsNull());
  ds->SetPosition(0);
  EXPECT_EQ(ds->FieldByName("n")->GetAsInteger(), 5);

  // Copying by name and by index, nulls included.
  auto other = MakeSet({{"n", mftString}, {"x", mftInteger}, {"s", mftString}});
  other->Append();
  other->FieldByName("x")->SetAsInteger(3);
  other->FieldByName("n")->SetAsString("7");
  // Fields are paired by name and converted to the target's type: the integer 5 arrives in the
  // string column as "5". The column "x" has no partner in the source and keeps its 3.
  other->CopyFieldValuesByName(*ds);
  EXPECT_EQ(other->FieldByName("n")->GetAsString(), "5");
  EXPECT_EQ(other->FieldByName("s")->GetAsString(), "first row, long enough to need its own cell");
  EXPECT_EQ(other->FieldByName("x")->GetAsInteger(), 3);
  ds->SetPosition(1);
  other->CopyFieldValuesByIndex(*ds);  // s -> n, n (null) -> x
  EXPECT_EQ(other->FieldByName("n")->GetAsString(), "second");
  EXPECT_TRUE(other->FieldByName("x")->GetIsNull());

  // Rows with user data hand it over when they are freed.
  ds->SetPosition(0);
  ds->Delete();
  EXPECT_EQ(freed, (std::vector<void*>{&a}));
  // Closing frees the remaining rows and hands over &b. The row holding "second" was added without
  // user data, so the handler is not called for it.
  ds->Close();
  EXPECT_EQ(freed, (std::vector<void*>{&a, &b}));
}

TEST_F(DataSetTest, FieldsAddedForAnOutsideSourceGoAwayOnRebinding) {
  auto ds = MakeSet({{"kod", mftString}}, false);
  // The lookup ignores case and finds the existing field, so nothing is added: the outside type is
  // noted in DBType while the field's own type stays as declared.
  TMField* kod = ds->Fields().FindOrAddDBField("KOD", mftInteger, 4);
  EXPECT_EQ(kod->DataType(), mftString);  // an existing field keeps its type
  EXPECT_EQ(kod->DBType, mftInteger);
  EXPECT_FALSE(kod->AddedForDB);
  TMField* extra = ds->Fields().FindOrAddDBField("cena", mftExtended, 5);
  EXPECT_TRUE(extra->AddedForDB);
  EXPECT_EQ(extra->DataType(), mftExtended);
  ds->Open();  // rebinding drops the added field
  EXPECT_EQ(ds->GetFieldCount(), 1);
  EXPECT_EQ(kod->DSIndex, 0);
  // Opening also clears the field's link to the outside source, and Close below resets its index
  // in the set to -1 in the same way.
  EXPECT_EQ(kod->DBIndex, -1);
  EXPECT_EQ(ds->Fields().ByDSIndex(0), kod);
  EXPECT_EQ(CodeOf([&] { ds->Fields().ByDSIndex(1); }), 338);
  // A field added to the open set is unbound: null to read, deaf to writes.
  ds->Append();
  TMField* late = ds->Fields().Add();
  late->SetName("late");
  late->SetType(mftInteger);
  late->SetAsInteger(3);
  EXPECT_TRUE(late->GetIsNull());
  EXPECT_EQ(late->GetAsInteger(), 0);
  ds->Close();
  EXPECT_EQ(kod->DSIndex, -1);
  // Destroying a bound field closes its set.
  ds->Open();
  ds->Fields().Delete(0);
  EXPECT_FALSE(ds->Active());
}

// The kind of comparison follows the two types. With an integer and a float, 2.4 rounds to 2 and
// equals 2. Extended and date-time values are compared as floats, so 2.4 comes before 2.5. With a
// string on one side both become text, which puts 9 after "10". A null comes before a value, and
// two nulls are equal.
TEST_F(DataSetTest, CompareOrdersNullsFirstThenByKind) {
  auto ds = MakeSet({{"s1", mftString}, {"s2", mftString}, {"i", mftInteger}, {"f", mftFloat},
                     {"x", mftExtended}, {"d", mftDateTime}});
  ds->Append();
  auto F = [&](const char* n) { return ds->FieldByName(n); };
  EXPECT_EQ(F("i")->Compare(F("f"), false), 0);  // both null
  F("i")->SetAsInteger(2);
  EXPECT_EQ(F("i")->Compare(F("f"), false), 1);
  EXPECT_EQ(F("f")->Compare(F("i"), false), -1);
  F("f")->SetAsFloat(2.4);
  EXPECT_EQ(F("i")->Compare(F("f"), false), 0);  // an integer side compares integers
  F("x")->SetAsExtended(2.4L);
  F("d")->SetAsDateTime(2.5);
  EXPECT_EQ(F("x")->Compare(F("d"), false), -1);  // as floats
  EXPECT_EQ(F("d")->Compare(F("f"), false), 1);
  F("s1")->SetAsString("abc");
  F("s2")->SetAsString("ABC");
  EXPECT_EQ(F("s1")->Compare(F("s2"), true), 0);
  EXPECT_NE(F("s1")->Compare(F("s2"), false), 0);
  F("s2")->SetAsString("10");
  F("i")->SetAsInteger(9);
  EXPECT_GT(F("i")->Compare(F("s2"), false), 0);  // "9" after "10" as text
}

TEST_F(DataSetTest, SqlLiteralsAndEditingHooks) {
  auto ds = MakeSet({{"s", mftString}, {"c", mftInteger}});
  ds->Append();
  TMField& s = *ds->FieldByName("s");
  TMField& c = *ds->FieldByName("c");
  EXPECT_EQ(s.ToStringSQL(-1), "null");
  s.SetAsString("O'Neil");
  EXPECT_EQ(s.ToStringSQL(-1), "'O''Neil'");
  c.SetAsInteger(-4);
  EXPECT_EQ(c.ToIntegerSQL(), "-4");
  EXPECT_EQ(c.ToFloatSQL(0, 2), "-4");

  // A check box column writes 1/0 before the click event.
  c.SetEditStyle(mesRightCheck);
  bool down = true;
  std::vector<int> seen;
  // The handler reads the field and not the flag it was given, which proves that the value was
  // stored before the event: -4 has become 1, then 0.
  c.OnBtnClick = [&](TMField* f, bool&) { seen.push_back(f->GetAsInteger()); };
  c.RiseBtnClickEvent(down);
  down = false;
  c.RiseBtnClickEvent(down);
  EXPECT_EQ(seen, (std::vector<int>{1, 0}));
  // Both start as the opposite of the expected answer, so the call must really set them for the
  // checks to pass.
  bool checked = true, enabled = false;
  c.GetCheckState(checked, enabled);
  EXPECT_FALSE(checked);
  EXPECT_TRUE(enabled);

  s.OnGetText = [](TMField*, std::string& t, bool display) { t = display ? "display" : "edit"; };
  EXPECT_EQ(s.GetDisplayText(), "display");
  EXPECT_EQ(s.GetEditText(), "edit");
  std::vector<std::pair<std::string, int>> sets;
  // With this hook the set text goes to the handler together with a list position: -1 for typed
  // text, the chosen index for an entry from the drop-down list.
  s.OnSetText = [&](TMField*, const std::string& v, int pos) { sets.emplace_back(v, pos); };
  s.SetEditText("a");
  s.SetFromDropList("b", 2);
  EXPECT_EQ(sets, (std::vector<std::pair<std::string, int>>{{"a", -1}, {"b", 2}}));

  // Out-of-range values are raised to the lowest allowed one without an error: 0 rows become 1, a
  // limit of -5 becomes 0.
  s.SetDropDownRows(0);
  s.SetEditLimit(-5);
  EXPECT_EQ(s.DropDownRows(), 1);
  EXPECT_EQ(s.EditLimit(), 0);

  // The observer's forwarding needs a writable set.
  Recorder rec(ds.get());
  EXPECT_EQ(rec.iface.GetDisplayText("s"), "display");
  EXPECT_EQ(rec.iface.GetDisplayText("missing"), "");
  ds->ReadOnly = true;
  // On a read-only set the observer drops the edit quietly: no error is raised and the hook is not
  // called, so the list stays at two entries.
  rec.iface.SetEditText("s", "c");
  EXPECT_EQ(sets.size(), 2u);
}

// Codes without a text give empty strings in both languages, as 323, 340 and 1308 show, while
// different codes can share one text, as 396 and 397 do. The "%s" parameter must come out
// unchanged, so it may not be read as a format itself.
TEST_F(DataSetTest, ErrorTextsInBothLanguages) {
  struct Case {
    int code;
    const char* param;
    const char* english;
    const char* polish;
  } cases[] = {
      {301, "a", "Field 'a' type conversion error", "Błąd konwersji typu pola 'a'"},
      {307, "cena", "Field 'cena' type conversion error", "Błąd konwersji typu pola 'cena'"},
      {322, "%s", "Field '%s' type conversion error", "Błąd konwersji typu pola '%s'"},
      {323, "x", "", ""},
      {333, "1a", "Field name '1a' begins with illegal character", "Nazwa pola '1a' rozpoczyna się od niedozwolonego znaku"},
      {337, "kod", "Field with name 'kod' was not found", "Nie znaleziono pola o nazwie kod"},
      {343, "", "Data set is empty. Illegal operation", "DataSet jest pusty. Operacja niedozwolona w tym stanie"},
      {346, "TMX", "Custom data storage not implemented in class 'TMX'", "Dane użytkownika nie mogą być przechowywane w klasie 'TMX'"},
      {397, "", "Database link not assigned or not connected",
       "Połączenie do bazy danych nie zostało przypisane lub nie jest otwarte"},
      {396, "", "Database link not assigned or not connected",
       "Połączenie do bazy danych nie zostało przypisane lub nie jest otwarte"},
      {1307, "", "Backup block data unreadable", "Danych bloku backupu nie można odczytać"},
      {1308, "", "", ""},
      {340, "x", "", ""},
  };
  for (const Case& c : cases) {
    EMDataError e(c.code, c.param);
    // The language is switched after the error was made, and the same object then answers in
    // English and in Polish. The text is thus chosen when it is asked for, not when the error is
    // raised.
    EMException::Language = 1;
    EXPECT_EQ(e.KelDescription(), c.english);
    EXPECT_EQ(e.KelMessage(), "Data management error");
    EMException::Language = 0;
    EXPECT_EQ(e.KelDescription(), c.polish);
    EXPECT_EQ(e.KelMessage(), "Błąd operacji na danych");
    // The copy comes back through a base type, and the cast checks that it is still an EMDataError
    // with its code and parameter. The ASSERT stops the test before a null pointer is used.
    auto copy = e.Copy();
    auto* d = dynamic_cast<EMDataError*>(copy.get());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->Code, c.code);
    EXPECT_EQ(d->Param, c.param);
  }
}

}  // namespace
