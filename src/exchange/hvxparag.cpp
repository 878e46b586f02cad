/*
 * Builds the text blocks that carry a register's receipts and other operations into the import
 * file. A driver fills a receipt or an operation with positions and payments through the shared
 * base class. For a receipt, Uzupelnij has to run before the text is built, because the header
 * prints the number and time it fills in. Position and payment records print their own lines, the
 * owner puts a header with their counts in front, and ZapiszDoPliku writes the result in one call.
 */
#include "exchange/hvxparag.h"

#include "baselib/keltools.h"
#include "baselib/ucstfile.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"

namespace ksimp {

// Each replaced character becomes one blank, so the length does not change: CR LF turns into two
// blanks.
std::string OneLine(const std::string& text) {
  std::string s = text;
  for (char& c : s)
    if (c == '\r' || c == '\n' || c == '\0') c = ' ';
  return s;
}

std::string Compressed(double dateTime) {
  return TdtTools(dateTime).ToString(fmtDateTimeCompressed);
}

}  // namespace ksimp

using ksimp::Compressed;
using ksimp::OneLine;
using rtl::IntToStr;

namespace {

// The receipt header is read into a fixed buffer of this many characters.
constexpr std::size_t kNaglowekMax = 255;

void Field(std::string& out, const std::string& value) {
  out += ';';
  out += value;
}

void Field(std::string& out, long long value) { Field(out, IntToStr(value)); }

// A number that -1 leaves empty.
void OptionalField(std::string& out, int value) {
  // The separator is written either way, so -1 gives ";" and 0 gives ";0", and the fields behind
  // keep their places.
  out += ';';
  if (value != -1) out += IntToStr(value);
}

void Lines(std::string& out, const HVXPozycjeIPlatnosci& r) {
  for (const auto& p : r.Pozycje) out += p->ToString();
  for (const auto& m : r.Platnosci) out += m->ToString();
}

}  // namespace

// ------------------------------------------------------------ records

std::string HVXPosition::ToString() const {
  std::string s = "ZAW;";
  if (Plu != -1) s += IntToStr(Plu);
  Field(s, OneLine(Kod));
  Field(s, Ilosc);
  Field(s, Wartosc);
  Field(s, Liczba1);
  Field(s, Liczba2);
  Field(s, Compressed(Czas));
  s += '\n';
  return s;
}

std::string HVXPayment::ToString() const {
  std::string s = "PMT;" + IntToStr(Rodzaj);
  Field(s, Kwota);
  Field(s, Przelicznik);
  Field(s, Liczba1);
  Field(s, Liczba2);
  Field(s, Liczba3);
  Field(s, Ostatnia ? "1" : "0");
  Field(s, Znacznik ? "1" : "0");
  Field(s, OneLine(Opis));
  Field(s, Compressed(Czas));
  // These four fields are written together or not at all, so a line has ten values after "PMT" or
  // fourteen.
  if (Dodatkowe != -1) {
    Field(s, Dodatkowe);
    Field(s, OneLine(Tekst2));
    Field(s, Liczba4);
    Field(s, Liczba5);
  }
  s += '\n';
  return s;
}

// ------------------------------------------------ positions and payments

HVXPosition& HVXPozycjeIPlatnosci::DodajPozycje(const HVXPosition& p) {
  // The copy lives on the heap, so the returned reference stays valid while the vector grows.
  Pozycje.push_back(std::make_unique<HVXPosition>(p));
  return *Pozycje.back();
}

HVXPayment& HVXPozycjeIPlatnosci::DodajPlatnosc(const HVXPayment& m) {
  Platnosci.push_back(std::make_unique<HVXPayment>(m));
  return *Platnosci.back();
}

HVXPosition& HVXPozycjeIPlatnosci::Pozycja(int i) const {
  if (i < 0 || i >= IloscPozycji()) rtl::RaiseListIndex(i);
  return *Pozycje[static_cast<std::size_t>(i)];
}

HVXPayment& HVXPozycjeIPlatnosci::Platnosc(int i) const {
  if (i < 0 || i >= IloscPlatnosci()) rtl::RaiseListIndex(i);
  return *Platnosci[static_cast<std::size_t>(i)];
}

// ------------------------------------------------------------ receipt

void HVXParagon::Uzupelnij(const HVXOdczyt& source) {
  if (Numer == -1) Numer = source.Numer;
  if (Data == 0) Data = source.Data;
}

std::string HVXParagon::Naglowek() const {
  std::string head = "\r\n[Paragon nr " + IntToStr(Numer) + "]\r\n";
  head += RodzajKSK ? "KSK;" : "TRN;";
  head += IntToStr(Liczba1);
  Field(head, Numer);
  Field(head, IloscPozycji());
  Field(head, IloscPlatnosci());
  OptionalField(head, Liczba2);
  OptionalField(head, Liczba3);
  head += ';';
  std::string tail;
  OptionalField(tail, Liczba4);
  Field(tail, Compressed(Data));
  Field(tail, Rabat);
  Field(tail, Liczba5);
  tail += "\r\n";
  // Only the free text gives way to the limit: the fields after it and the
  // line end always stay.
  std::string tekst = OneLine(Tekst);
  const std::size_t fixed = head.size() + tail.size();
  // The sizes are unsigned, so the subtraction needs this guard against wrapping. With 70 fixed
  // characters, 185 are left for the free text.
  const std::size_t room = fixed < kNaglowekMax ? kNaglowekMax - fixed : 0;
  if (tekst.size() > room) tekst.resize(room);
  return head + tekst + tail;
}

std::string HVXParagon::ToString() {
  // The marks are set anew on every call, so a payment added after an earlier call takes the mark
  // over. This has to happen before the payments are printed below.
  for (std::size_t i = 0; i < Platnosci.size(); ++i)
    Platnosci[i]->Ostatnia = i + 1 == Platnosci.size();
  std::string s = Naglowek();
  // A KSK block leaves the position lines out, though its header still gives their count.
  if (!RodzajKSK)
    for (const auto& p : Pozycje) s += p->ToString();
  for (const auto& m : Platnosci) s += m->ToString();
  return s;
}

void HVXParagon::ZapiszDoPliku(TMFile& file) { file.Write(ToString()); }

// ---------------------------------------------------- other operation

std::string HVXOther::ToString() const {
  // The order follows TypOperacji. Each word brings its own semicolon, so Tekst1 is added without
  // Field.
  static const char* const kSlowa[] = {"OP_WPL;",  "OP_WYPL;",   "OP_STORNO;",
                                       "OP_ANUL;", "OP_OTW_ZW;", "OP_ZAMK_ZM;"};
  if (TypOperacji < 0 || TypOperacji > 5)
    throw rtl::Exception("HVXOther::ToString() - nieobsługiwany tyoOperacji");
  std::string s = "\n[INNA_OPER]\n";
  s += kSlowa[TypOperacji];
  s += OneLine(Tekst1);
  Field(s, OneLine(Tekst2));
  Field(s, IloscPozycji());
  Field(s, IloscPlatnosci());
  Field(s, Liczba1);
  Field(s, Liczba2);
  s += ";;0;";
  s += Compressed(Czas);
  s += ";;";
  s += OneLine(Tekst3);
  s += "\r\n";
  // Unlike HVXParagon::ToString, this prints Ostatnia as it stands in each payment.
  Lines(s, *this);
  return s;
}

void HVXOther::ZapiszDoPliku(TMFile& file) const { file.Write(ToString()); }
