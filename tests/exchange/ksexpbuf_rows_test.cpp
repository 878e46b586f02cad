// Goods rows copied straight into and out of the goods table give the same
// table as the copy through its fields, which the reader falls back to while
// an observer watches the table.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "baselib/mdataset.h"
#include "baselib/mdterror.h"
#include "exchange/ksexpbuf.h"

namespace {

// Counts the field changes an observer of the goods table hears of.
struct Watcher {
  explicit Watcher(TMCustomDataSet* ds) {
    iface.OnNotify = [this](TMDataInterface*, TMDataInterfaceAction a, int) {
      if (a == mdaFieldChanged) ++changes;
    };
    iface.SetDataSet(ds);
  }
  int changes = 0;
  TMDataInterface iface;
};

// Every column of every goods row as the fields read it: null mark and text.
std::vector<std::string> Table(KSExpBuf& b) {
  std::vector<std::string> out;
  TMDataSet& t = *b.Towary;
  for (int r = 0; r < t.GetCount(); ++r) {
    t.SetPosition(r);
    for (int c = 0; c < t.GetFieldCount(); ++c) {
      const TMField* f = t.Fields()[c];
      out.push_back(f->GetIsNull() ? "<null>" : "=" + f->GetAsString());
    }
  }
  return out;
}

std::vector<KSTowRec> Goods() {
  const long double big = std::numeric_limits<long double>::max();
  std::vector<KSTowRec> g(4);
  // g[0]: a new record as it is (empty texts, zeros, one open price).
  KSTowRec& t = g[1];
  t.plu = 12;
  t.kod = "5901234123457";
  t.nazwa = "Ser \xBF\xF3\xB3ty";
  t.cena = 12.34L;
  t.cena_hurt = 10;
  t.stawka = 23;
  t.czy_wazony = true;
  t.status = stAkt;
  t.opis1 = "opis";
  KSTowRec& x = g[2];
  x.plu = std::numeric_limits<int>::max();
  x.koldod = std::numeric_limits<int>::min();
  x.cena = big;
  x.cena_hurt = -big;
  x.cena_noc = -0.0L;
  x.cena_dod = std::numeric_limits<long double>::denorm_min();
  x.fd_dod_rabat_tow = std::numeric_limits<long double>::infinity();
  x.nazwa = std::string(5000, 'N');
  x.plu_rec = std::string("L2\r\nL3\0x", 8) + std::string(3000, 'r');
  x.kod_opakowania = "";
  x.org_barcode = "0";
  x.opis2 = std::string(1, '\0');
  x.status = stUsu;
  x.org_status = stCen;
  x.opakowanie = x.tr_ok = x.flag = x.add_rec = x.fd_from_ecr = x.fd_tow_z_kontr = true;
  x.cena_otwarta = false;
  x.TerminW = -1;
  KSTowRec& s = g[3];
  s.kod = "1";
  s.PKWiU = "10.71.11";
  s.SWW = "x";
  s.opis3 = "o3";
  s.opis4 = "o4";
  s.poziom_cen = 3;
  s.ile_w_kodzie = 5;
  return g;
}

TEST(GoodsRows, DirectCopyGivesTheTableOfTheFieldCopy) {
  const std::vector<KSTowRec> goods = Goods();
  KSExpBuf fast;
  KSExpBuf slow;
  Watcher watcher(slow.Towary.get());
  for (KSTowRec g : goods) {
    fast.DodajRec(&g);
    slow.DodajRec(&g);
  }
  EXPECT_GT(watcher.changes, 0);  // the watched table went through its fields
  ASSERT_EQ(Table(fast), Table(slow));

  // Each row read back (into a record holding the texts of another row)
  // and appended again through the fields gives the same row.
  KSExpBuf copy;
  Watcher copyWatcher(copy.Towary.get());
  KSTowRec rec;
  for (int r : {2, 0, 1, 3}) {
    fast.CzytajRec(r, &rec);
    copy.DodajRec(&rec);
  }
  KSExpBuf ordered;
  for (int r : {2, 0, 1, 3}) {
    KSTowRec g = goods[static_cast<std::size_t>(r)];
    ordered.DodajRec(&g);
  }
  EXPECT_EQ(Table(copy), Table(ordered));

  // Single marks and statuses, both ways.
  const int seen = watcher.changes;
  for (KSExpBuf* b : {&fast, &slow}) {
    b->SetFlag(1, true);
    b->SetTrOk(2, false);
    b->UstawStatus(3, stCen);
  }
  EXPECT_EQ(watcher.changes, seen + 3);
  EXPECT_EQ(Table(fast), Table(slow));
  EXPECT_TRUE(fast.Flag(1));
  EXPECT_FALSE(fast.TrOk(2));
  EXPECT_EQ(fast.CzytajStatus(3), stCen);
  EXPECT_EQ(fast.CzytajAnsiPluRec(2), goods[2].plu_rec);

  // Rows written over: both ways again, with -0 over 0 kept as 0 and the
  // counters moved alike.
  for (int r = 0; r < 4; ++r) {
    KSTowRec g = goods[static_cast<std::size_t>(3 - r)];
    g.nr_buf = r;
    if (r == 0) g.cena_hurt = -0.0L;
    fast.ZapiszRec(r, &g);
    slow.ZapiszRec(r, &g);
  }
  EXPECT_EQ(Table(fast), Table(slow));
  EXPECT_EQ(fast.IloscAkt, slow.IloscAkt);
  EXPECT_EQ(fast.IloscUsu, slow.IloscUsu);
}

TEST(GoodsRows, AReadOnlyTableRefusesAChangeThroughItsFields) {
  KSExpBuf b;
  KSTowRec g = Goods()[1];
  b.DodajRec(&g);
  const std::vector<std::string> before = Table(b);
  b.Towary->ReadOnly = true;
  g.cena = 1;
  try {
    b.ZapiszRec(0, &g);
    ADD_FAILURE() << "a change of a read-only table was taken";
  } catch (const EMDataError& e) {
    EXPECT_EQ(e.Code, 344);
  }
  b.Towary->ReadOnly = false;
  EXPECT_EQ(Table(b), before);
}

}  // namespace
