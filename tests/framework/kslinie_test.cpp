// The report lines gathered in blocks: the text the log file gets, the
// first lines the window shows, and lists joined one after another.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/kslinie.h"

namespace {

std::string Linia(int i) { return "PLU: " + std::to_string(i) + "; KOD: 590" + std::to_string(i * 7); }

std::string Polaczone(const std::vector<std::string>& linie) {
  std::string t;
  for (const std::string& l : linie) t += l + "\r\n";
  return t;
}

std::vector<std::string> Pierwsze(const TListaLinii& lista) {
  std::vector<std::string> v;
  for (int i = 0; i < lista.Ilosc() && i < TListaLinii::kPokazywane; ++i)
    v.push_back(lista.Pierwsza(i));
  return v;
}

TEST(ListaLinii, ManyLinesOverManyBlocks) {
  TListaLinii lista;
  std::vector<std::string> linie;
  for (int i = 0; i < 20000; ++i) {
    linie.push_back(Linia(i));
    if (i % 2) {
      lista.Dodaj(linie.back());
    } else {
      // Room made for fewer bytes than the line takes.
      lista.NowaLinia(4) += linie.back();
      lista.ZakonczLinie();
    }
  }
  EXPECT_EQ(lista.Ilosc(), 20000);
  EXPECT_FALSE(lista.Pusta());
  EXPECT_GT(lista.Bloki().size(), 3u);
  EXPECT_EQ(lista.Tekst(), Polaczone(linie));
  // No line is split between two blocks.
  for (const std::string& b : lista.Bloki()) {
    EXPECT_EQ(b.rfind("PLU: ", 0), 0u);
    EXPECT_EQ(b.substr(b.size() - 2), "\r\n");
  }
  EXPECT_EQ(Pierwsze(lista), std::vector<std::string>(linie.begin(), linie.begin() + 10));
  lista.Wyczysc();
  EXPECT_TRUE(lista.Pusta());
  EXPECT_EQ(lista.Tekst(), "");
  lista.Dodaj("");
  EXPECT_EQ(lista.Tekst(), "\r\n");
  EXPECT_EQ(lista.Pierwsza(0), "");
}

TEST(ListaLinii, ALineLongerThanABlock) {
  TListaLinii lista;
  const std::string dluga(200000, 'x');
  lista.Dodaj("a");
  lista.Dodaj(dluga);
  lista.Dodaj("b");
  EXPECT_EQ(lista.Tekst(), Polaczone({"a", dluga, "b"}));
  EXPECT_EQ(lista.Pierwsza(1), dluga);
}

TEST(ListaLinii, JoinedListsKeepTheirOrder) {
  for (int przed : {0, 3, 10, 15}) {
    for (int dolaczane : {0, 4, 12}) {
      TListaLinii a, b;
      std::vector<std::string> linie;
      for (int i = 0; i < przed; ++i) a.Dodaj(linie.emplace_back(Linia(i)));
      for (int i = 0; i < dolaczane; ++i) b.Dodaj(linie.emplace_back("b" + Linia(i)));
      TListaLinii kopia = a;
      kopia.Dopisz(b);
      a.Przenies(b);
      for (const TListaLinii* l : {&a, &kopia}) {
        EXPECT_EQ(l->Ilosc(), przed + dolaczane);
        EXPECT_EQ(l->Tekst(), Polaczone(linie));
        const std::size_t n = std::min<std::size_t>(linie.size(), TListaLinii::kPokazywane);
        EXPECT_EQ(Pierwsze(*l), std::vector<std::string>(linie.begin(), linie.begin() + n));
      }
      EXPECT_TRUE(b.Pusta());
      EXPECT_EQ(b.Tekst(), "");
      // Lines added after the join come after the joined ones.
      a.Dodaj("koniec");
      linie.push_back("koniec");
      EXPECT_EQ(a.Tekst(), Polaczone(linie));
    }
  }
  TListaLinii sama;
  sama.Dodaj("1");
  sama.Dopisz(sama);
  EXPECT_EQ(sama.Tekst(), "1\r\n1\r\n");
}

}  // namespace

// Takes blocks until its `psujOd`-th (from 1), which it refuses; counts
// the times it is told to take its lines back.
class Odplyw : public TOdplywLinii {
 public:
  explicit Odplyw(int psujOd) : psujOd_(psujOd) {}
  bool Wypusc(std::string_view blok) override {
    if (++bloki_ == psujOd_) return false;
    if (psujOd_ > 0 && bloki_ > psujOd_) ADD_FAILURE() << "a block offered after a refusal";
    tekst += blok;
    return true;
  }
  void Cofnij() override {
    ++cofniete;
    tekst.clear();
  }
  std::string tekst;
  int cofniete = 0;

 private:
  int psujOd_;
  int bloki_ = 0;
};

TEST(ListaLinii, BlocksGoOutOnceMoreThanTheKeptBytes) {
  const int n = 20000;  // about 600 KB: several blocks
  std::vector<std::string> linie;
  for (int i = 0; i < n; ++i) linie.push_back(Linia(i));
  const std::string wszystkie = Polaczone(linie);
  struct Case {
    int psujOd;              // 0: the outflow takes every block
    std::size_t zatrzymane;  // bytes kept before blocks go out
  };
  for (const Case c : {Case{0, 0}, Case{0, 200000}, Case{0, 1 << 30}, Case{1, 0}, Case{3, 0}}) {
    SCOPED_TRACE("psujOd " + std::to_string(c.psujOd) + ", zatrzymane " + std::to_string(c.zatrzymane));
    Odplyw o(c.psujOd);
    TListaLinii lista;
    lista.UstawOdplyw(&o, c.zatrzymane);
    for (const std::string& l : linie) lista.Dodaj(l);
    std::string w;
    for (const std::string& b : lista.Bloki()) w += b;
    EXPECT_EQ(lista.Ilosc(), n);
    EXPECT_EQ(Pierwsze(lista), std::vector<std::string>(linie.begin(), linie.begin() + 10));
    // Every line once, in order: what went out, then what the list holds;
    // a refused block stays, and every later line with it.
    EXPECT_EQ(o.tekst + w, wszystkie);
    EXPECT_EQ(lista.Wyplynely(), c.psujOd == 0 ? c.zatrzymane < wszystkie.size() : c.psujOd > 1);
    if (c.psujOd == 0 && c.zatrzymane == 0) {
      EXPECT_EQ(lista.Bloki().size(), 1u);
    }
    if (c.psujOd == 0 && c.zatrzymane == 200000) {
      EXPECT_LE(w.size(), 200000u + 65536u);
    }
    // Emptied: what went out is taken back, and only then.
    const bool wyplynely = lista.Wyplynely();
    lista.Wyczysc();
    EXPECT_EQ(o.cofniete, wyplynely ? 1 : 0);
    EXPECT_FALSE(lista.Wyplynely());
    EXPECT_TRUE(lista.Pusta());
  }
}
