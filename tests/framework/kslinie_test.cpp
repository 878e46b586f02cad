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
