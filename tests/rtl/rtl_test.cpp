/*
 * Checks the rtl classes through what a caller can observe: returned values, exact exception
 * texts, and counters raised by destructors and cleanup lambdas. The tests share no state, so each
 * can run alone. The last group covers rtl::OnFailure, whose cleanup runs only when an exception
 * leaves the scope holding the guard.
 */
#include <gtest/gtest.h>

#include "rtl/component.h"
#include "rtl/exception.h"
#include "rtl/scope_guard.h"
#include "rtl/stringlist.h"
#include "rtl/sysutils.h"

namespace {

// CR LF is one break but LF CR is two, so "a\n\r" yields "a" and an empty line. A break at the
// very end opens no further line.
TEST(RtlStringList, TextSplitsAtEveryBreakAndJoinsWithCrLf) {
  struct Case {
    const char* text;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\n", {"a"}},
      {"a\r\nb\rc\nd", {"a", "b", "c", "d"}},
      {"a\n\nb", {"a", "", "b"}},
      {"a\n\r", {"a", ""}},
      {"\r\n", {""}},
  };
  for (const Case& c : cases) {
    rtl::TStringList l;
    l.SetText(c.text);
    // Stops the test on a wrong count, because the loop below would otherwise index past c.lines.
    ASSERT_EQ(l.Count(), static_cast<int>(c.lines.size())) << c.text;
    for (int i = 0; i < l.Count(); ++i) EXPECT_EQ(l[i], c.lines[static_cast<std::size_t>(i)]);
  }
  rtl::TStringList l;
  l.Add("x");
  l.Add("");
  EXPECT_EQ(l.Text(), "x\r\n\r\n");
}

TEST(RtlStringList, SearchOwnershipAndIndexErrors) {
  rtl::TStringList l(true);
  l.AddObject("Żaba", new rtl::TObject);
  l.Add("alfa=1");
  EXPECT_EQ(l.IndexOf("żaba"), 0);
  EXPECT_EQ(l.Values("ALFA"), "1");
  try {
    l.Strings(2);
    FAIL();
  } catch (const rtl::EListError& e) {
    EXPECT_STREQ(e.what(), "List index out of bounds (2)");
  }
  l.SetSorted(true);
  EXPECT_EQ(l[0], "alfa=1");
}

TEST(RtlSysUtils, IntegerConversionAndTrim) {
  EXPECT_EQ(rtl::StrToInt(" -12"), -12);
  EXPECT_EQ(rtl::StrToInt("$1F"), 31);
  try {
    rtl::StrToInt("12a");
    FAIL();
  } catch (const rtl::EConvertError& e) {
    EXPECT_STREQ(e.what(), "'12a' is not a valid integer value");
  }
  // 2147483648 is one above the largest 32-bit signed value, so the default 7 comes back.
  EXPECT_EQ(rtl::StrToIntDef("2147483648", 7), 7);
  EXPECT_EQ(rtl::Trim("\t x \x01"), "x");
  EXPECT_EQ(rtl::AnsiUpperCase("zażółć"), "ZAŻÓŁĆ");
}

TEST(RtlObject, ClassNamesAndAncestry) {
  rtl::EAbort a;
  EXPECT_EQ(a.ClassName(), "EAbort");
  EXPECT_TRUE(a.InheritsFrom("exception"));
  EXPECT_TRUE(a.InheritsFrom("TObject"));
  EXPECT_FALSE(rtl::Exception("x").InheritsFrom("EAbort"));
  EXPECT_FALSE(rtl::IsNameOfClassOrAncestor(nullptr, "TObject"));
}

TEST(RtlComponent, OwnerDestroysItsComponents) {
  // Static because member functions of a local class cannot use the enclosing function's automatic
  // variables.
  static int destroyed = 0;
  struct Probe : rtl::TComponent {
    using rtl::TComponent::TComponent;
    ~Probe() override { ++destroyed; }
  };
  {
    rtl::TComponent owner;
    new Probe(&owner);
    auto* second = new Probe(&owner);
    EXPECT_EQ(owner.ComponentCount(), 2);
    // An explicit delete must also detach the component, or the owner would delete it a second
    // time.
    delete second;
    EXPECT_EQ(owner.ComponentCount(), 1);
  }
  EXPECT_EQ(destroyed, 2);
}

}  // namespace

namespace {

// Leaves its scope normally while an error unwinds past the object.
struct CleansUpInItsDestructor {
  int* runs;
  ~CleansUpInItsDestructor() {
    // Asking only whether some exception is in flight would fire here; what counts is whether this
    // scope itself ends by one.
    rtl::OnFailure guard([this] { ++*runs; });
  }
};

}  // namespace

TEST(RtlOnFailure, CleansUpOnlyWhenItsScopeFails) {
  int runs = 0;
  { rtl::OnFailure guard([&] { ++runs; }); }
  EXPECT_EQ(runs, 0);

  EXPECT_THROW(
      {
        rtl::OnFailure guard([&] { ++runs; });
        throw rtl::Exception("first");
      },
      rtl::Exception);
  EXPECT_EQ(runs, 1);

  // A guard in a destructor that runs while another error unwinds, but
  // whose own scope ends normally, does nothing.
  int inner = 0;
  EXPECT_THROW(
      {
        CleansUpInItsDestructor c{&inner};
        throw rtl::Exception("outer");
      },
      rtl::Exception);
  EXPECT_EQ(inner, 0);

  // What the cleanup raises is dropped: the first error leaves.
  try {
    // An exception escaping a destructor during unwinding would call std::terminate, so the guard
    // has to swallow it.
    rtl::OnFailure guard([] { throw rtl::Exception("cleanup"); });
    throw rtl::Exception("first");
  } catch (const rtl::Exception& e) {
    EXPECT_EQ(e.Message, "first");
  }
}
