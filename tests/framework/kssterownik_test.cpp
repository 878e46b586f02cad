// A driver's description and the exports' work for it: the answers come from
// the description, whatever driver it is, and every failure becomes the
// host's neutral answer.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "framework/ksaction.h"
#include "framework/kslib.h"
#include "framework/kssterownik.h"
#include "rtl/exception.h"
#include "support/host.h"

namespace {

using testing_support::FakeHost;

// Every byte starts as '#', with no terminator among them, so text() may be called only after the
// function under test has written one. An expected empty text thus shows that the function wrote
// an empty text, not that it left the buffer alone.
struct Bufor {
  char b[kHostBufferSize + 8];
  Bufor() { std::memset(b, '#', sizeof b); }
  std::string text() const { return std::string(b); }
};

class Akcja : public TKSActionBase {
 public:
  using TKSActionBase::TKSActionBase;
  // The blanks around the name are deliberate: the registration test expects them back unchanged,
  // while titles and properties of the description are trimmed.
  std::string NazwaZasobu() override {
    // The directory text as the host gave it, with the delimiter added.
    if (Katalog.rfind("zle", 0) == 0) throw rtl::Exception("brak zasobu");
    return "  LPT1 ";
  }
};

// A driver of type 3 with two extra windows and one list parameter.
const KSSterownik& Kasa() {
  // Built on the first call and returned by reference afterwards. Proba is not named here, so it
  // keeps its default values, which the dry run's test reads back as empty texts and -1.
  static const KSSterownik s{
      .TypBiblioteki = 3,
      .Wlasciwosci = {{1, "  Kasa "}, {7, "siedem"}},
      .Okna = {" Raport dobowy ", "Zerowanie"},
      .Katalog = KSKatalog({{201,
                             {{"Port", "Złącze", "COM1", pkTekst},
                              {"Predkosc", "Prędkość", "1", pkLista, "", {" 9600 ", "19200"}}}}}),
      .UtworzBiblioteke = [](int kontekst) -> std::unique_ptr<TKSLibrary> {
        // Registration with the context -1 reaches this line, and the exception must end as a null
        // handle.
        if (kontekst < 0) throw rtl::Exception("zły kontekst");
        return std::make_unique<TKSBibliotekaAkcji<Akcja>>(kontekst);
      },
  };
  return s;
}

TEST(KSSterownik, StaticAnswersComeFromTheDescription) {
  EXPECT_EQ(hvx::TypBiblioteki(Kasa), 3);
  struct Case {
    int nr;
    std::string tekst;
  };
  // Property 1 is "  Kasa " in the description and comes back trimmed. Numbers 2 and 0 are not
  // described, and their answer is a written empty text.
  for (const Case& c : {Case{1, "Kasa"}, Case{7, "siedem"}, Case{2, ""}, Case{0, ""}}) {
    Bufor b;
    hvx::Wlasciwosci(Kasa, b.b, c.nr);
    EXPECT_EQ(b.text(), c.tekst) << c.nr;
  }
  struct Okno {
    int nr, odpowiedz;
    std::string tytul;
  };
  // Windows are numbered from 0 in the order of the description. With two of them, 2 is the first
  // number past the end; it and -1 answer 0 and also clear the title.
  for (const Okno& o : {Okno{0, 1, "Raport dobowy"}, Okno{1, 1, "Zerowanie"}, Okno{2, 0, ""},
                        Okno{-1, 0, ""}}) {
    Bufor b;
    EXPECT_EQ(hvx::SerKasOpisOkna(Kasa, b.b, o.nr), o.odpowiedz) << o.nr;
    EXPECT_EQ(b.text(), o.tytul) << o.nr;
  }
}

TEST(KSSterownik, CatalogueQuestions) {
  Bufor t[5];
  // Starts at 5 so that the 0 expected below can only come from the call.
  int liczba = 5;
  EXPECT_EQ(hvx::Parametr(Kasa, 201, 1, t[0].b, t[1].b, t[2].b, t[3].b, t[4].b, &liczba), pkLista);
  EXPECT_EQ(t[0].text(), "Predkosc");
  EXPECT_EQ(t[1].text(), "Prędkość");
  EXPECT_EQ(t[2].text(), "1");
  EXPECT_EQ(t[3].text(), "");
  EXPECT_EQ(t[4].text(), "");
  EXPECT_EQ(liczba, 0);
  // Group 201 has parameters 0 and 1, so 2 and -1 lie just outside. All five texts must still be
  // written as empty, and a null pointer is accepted in place of the count.
  for (int nr : {2, -1}) {
    Bufor u[5];
    EXPECT_EQ(hvx::Parametr(Kasa, 201, nr, u[0].b, u[1].b, u[2].b, u[3].b, u[4].b, nullptr), 0);
    for (const Bufor& b : u) EXPECT_EQ(b.text(), "") << nr;
  }
  // The catalogue has only the group 201, so even parameter 0 of 101 is unknown.
  Bufor u[5];
  EXPECT_EQ(hvx::Parametr(Kasa, 101, 0, u[0].b, u[1].b, u[2].b, u[3].b, u[4].b, nullptr), 0);

  struct Lista {
    const char* klucz;
    int nr, odpowiedz;
    std::string tekst;
  };
  // The key is matched without regard to case or outer blanks, so " predkosc " finds "Predkosc",
  // and its entry " 9600 " comes back as "9600". Index 2 is past the two entries, Port has no
  // list, and an empty or null key finds nothing: each answers 0 with an empty text.
  for (const Lista& l : {Lista{" predkosc ", 0, 1, "9600"}, Lista{"Predkosc", 1, 1, "19200"},
                         Lista{"Predkosc", 2, 0, ""}, Lista{"Port", 0, 0, ""},
                         Lista{"", 0, 0, ""}, Lista{nullptr, 0, 0, ""}}) {
    Bufor b;
    EXPECT_EQ(hvx::TekstListyParametru(Kasa, l.klucz, l.nr, b.b), l.odpowiedz)
        << (l.klucz ? l.klucz : "null") << " " << l.nr;
    EXPECT_EQ(b.text(), l.tekst);
  }
  // The defaults come in catalogue order and just as described: the list parameter gives its "1",
  // not one of the list's texts.
  EXPECT_EQ(Kasa().Katalog.Domyslne(),
            (std::vector<std::pair<std::string, std::string>>{{"Port", "COM1"}, {"Predkosc", "1"}}));
}

// A scale with a dry run's description of its own.
const KSSterownik& Waga() {
  // The values are picked to be hard to carry as text: "Adres, IP" holds a comma and a blank, and
  // FunkcjaPodgladu is 0, which must not be confused with the -1 of a driver that has no dry run.
  static const KSSterownik s{
      .TypBiblioteki = 2,
      .Wlasciwosci = {{1, "Waga"}},
      .Okna = {"Zapisz"},
      .Katalog = KSKatalog({}),
      .UtworzBiblioteke = nullptr,
      .Proba = {.Ustawienia = {{"Port", "0"}, {"Tryb", "próba"}},
                .KluczBezWysylki = "Port",
                .WartoscBezWysylki = "0",
                .SkutekBezWysylki = "nic nie trafi do wagi",
                .KatalogProgramu = "Katalog",
                .Program = "prog.exe",
                .Blokada = "prog.lck",
                .PlikRekordow = "rekordy.txt",
                .KluczStronyKodowej = "Znaki",
                .FunkcjaPodgladu = 0,
                .PlikPodgladu = "prog.ini",
                .ZrodlaWierszy = {{"-p", "Port"}, {"-d", "Adres, IP"}}},
  };
  return s;
}

// The description as a host reads it, through HVXDLLWlasciwosci.
KSProbaEksportu ProbaZWlasciwosci(KSOpisSterownika s) {
  // Each property is asked for separately and passes through a fresh host buffer, so OdczytajProbe
  // sees only what a host could see, never the KSProbaEksportu object itself.
  return OdczytajProbe([s](int nr) {
    Bufor b;
    hvx::Wlasciwosci(s, b.b, nr);
    return b.text();
  });
}

// A dry run reads the driver's description of it back through the library
// properties; a driver without one answers every such property with an
// empty text, as any property it does not have.
TEST(KSSterownik, TheDryRunsDescriptionTravelsAsProperties) {
  const KSProbaEksportu p = ProbaZWlasciwosci(Waga);
  const KSProbaEksportu& z = Waga().Proba;
  EXPECT_EQ(p.Ustawienia, z.Ustawienia);
  EXPECT_EQ(p.ZrodlaWierszy, z.ZrodlaWierszy);
  EXPECT_EQ(std::vector<std::string>({p.KluczBezWysylki, p.WartoscBezWysylki, p.SkutekBezWysylki,
                                      p.KatalogProgramu, p.Program, p.Blokada, p.PlikRekordow,
                                      p.KluczStronyKodowej, p.PlikPodgladu}),
            std::vector<std::string>({"Port", "0", "nic nie trafi do wagi", "Katalog", "prog.exe",
                                      "prog.lck", "rekordy.txt", "Znaki", "prog.ini"}));
  EXPECT_EQ(p.FunkcjaPodgladu, 0);
  EXPECT_EQ(Waga().Wlasciwosc(1), "Waga");

  const KSProbaEksportu brak = ProbaZWlasciwosci(Kasa);
  EXPECT_TRUE(brak.Ustawienia.empty() && brak.KluczBezWysylki.empty() && brak.Program.empty() &&
              brak.PlikPodgladu.empty() && brak.ZrodlaWierszy.empty());
  EXPECT_EQ(brak.FunkcjaPodgladu, -1);
  // Goes from one number before the dry run's first property to 19 past it, so an answer that
  // leaks at either edge is noticed.
  for (int nr = kPierwszaWlasciwoscProby - 1; nr < kPierwszaWlasciwoscProby + 20; ++nr)
    EXPECT_EQ(Kasa().Wlasciwosc(nr), "") << nr;
}

TEST(KSSterownik, RegistrationThroughTheDescriptionsFactory) {
  FakeHost host;
  void* lib = hvx::RejestrujBiblioteke(Kasa, host.Kontekst(), 0);
  ASSERT_NE(lib, nullptr);
  // The cast from void* is valid only because the handle stands for a TKSLibrary pointer; a handle
  // made from a pointer to another type would need its own cast.
  EXPECT_EQ(static_cast<TKSLibrary*>(lib)->Kontekst, host.Kontekst());
  hvx::RejestrujCallback(lib, FakeHost::Funkcja(11), 11);
  Bufor b;
  hvx::SerKasNazwaZasobuDzielonego(lib, 3, b.b);
  EXPECT_EQ(b.text(), "  LPT1 ");  // not trimmed
  // The one query asked the host about device 3, and asked once.
  EXPECT_EQ(host.Urzadzenia, std::vector<int>{3});

  // A failing query is reported under its name; the host gets an empty text.
  host.Katalog = "zle";
  // The host's directory is changed before function 12 is registered and the query repeated, so
  // Katalog begins with "zle" and NazwaZasobu raises.
  hvx::RejestrujCallback(lib, FakeHost::Funkcja(12), 12);
  Bufor z;
  hvx::SerKasNazwaZasobuDzielonego(lib, 3, z.b);
  EXPECT_EQ(z.text(), "");
  // An assertion that ends the test, since front() on an empty vector is undefined.
  ASSERT_FALSE(host.TekstyOkna().empty());
  EXPECT_EQ(host.TekstyOkna().front(),
            "Podczas wykonywania operacji 'identyfikacja zasobu dzielonego' wystąpił błąd:");
  hvx::ZwolnijBiblioteke(lib);

  EXPECT_EQ(hvx::RejestrujBiblioteke(Kasa, -1, 0), nullptr);  // the factory failed
}

// A description that cannot be made (here it raises) still gives the host
// every function's neutral answer: library type 1, empty texts, 0, no handle.
const KSSterownik& Zepsuty() { throw rtl::Exception("brak opisu"); }

// Zepsuty is passed as a function and first called inside each hvx function, so its exception
// arises where that function can turn it into an answer.
TEST(KSSterownik, ADescriptionThatFailsGivesTheNeutralAnswers) {
  EXPECT_EQ(hvx::TypBiblioteki(Zepsuty), 1);
  Bufor w;
  hvx::Wlasciwosci(Zepsuty, w.b, 1);
  EXPECT_EQ(w.text(), "");
  Bufor t[5];
  EXPECT_EQ(hvx::Parametr(Zepsuty, 101, 0, t[0].b, t[1].b, t[2].b, t[3].b, t[4].b, nullptr), 0);
  Bufor l;
  EXPECT_EQ(hvx::TekstListyParametru(Zepsuty, "Port", 0, l.b), 0);
  Bufor o;
  EXPECT_EQ(hvx::SerKasOpisOkna(Zepsuty, o.b, 0), 0);
  EXPECT_EQ(hvx::RejestrujBiblioteke(Zepsuty, 1, 0), nullptr);
}

// The outputs differ without a library object: the two text queries clear their buffer, while the
// window's result and the session's text keep what the caller put there, 7 and "bez zmian".
TEST(KSSterownik, NoLibraryObjectGivesTheNeutralAnswers) {
  Bufor b;
  hvx::WlasciwosciUrzadzenia(nullptr, 1, b.b, 1101);
  EXPECT_EQ(b.text(), "");
  Bufor r;
  hvx::SerKasNazwaZasobuDzielonego(nullptr, 1, r.b);
  EXPECT_EQ(r.text(), "");
  EXPECT_EQ(hvx::SerKasJakSzukacParagonu(nullptr, 1, 0, 0, 0), 0);
  int wynik = 7;
  EXPECT_EQ(hvx::SerKasPokazOkno(nullptr, 1, 0, 1, &wynik, r.b), 0);
  EXPECT_EQ(wynik, 7);
  char tekst[kHostBufferSize] = "bez zmian";
  int typ = 0;
  hvx::SerKasPodtrzymajSesje(nullptr, &typ, tekst, 0, 0);
  EXPECT_STREQ(tekst, "bez zmian");
  // Neither call returns anything; the check is that both accept a null handle and come back.
  hvx::RejestrujCallback(nullptr, nullptr, 5);
  hvx::ZwolnijBiblioteke(nullptr);
}

}  // namespace
