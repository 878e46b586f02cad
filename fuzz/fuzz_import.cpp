// Random sequences of additions to the import buffer, with saves between
// them and at the end, on the in-memory file system. The sales rows are checked against a plain model
// that searches row by row, and every saved file must consist of the
// import file's own lines only: no host text may start a line or section.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "exchange/ksimpbuf.h"
#include "fuzz/fuzz_support.h"
#include "platform/platform.h"
#include "rtl/exception.h"
#include "support/mem_env.h"

namespace {

// CheckRows compares these fields with the buffer's row exactly, so the model must make the same
// additions in the same order as the buffer.
struct Row {
  std::string plu;
  long double quantity, value;
  bool save;
  int identifier;
};

// The sales table as a list searched from its first row.
struct Model {
  std::vector<Row> rows;
  // Read at each comparison rather than copied at the start, because SetFlags can switch
  // IdentKodem while rows already exist.
  const KSImpBuf* buffer;  // whose default identifier stands for 0

  // Equality here is the platform's text comparison, which may accept codes whose bytes differ.
  // The lowest matching index wins, so duplicates resolve to the earliest row, and -1 means no
  // match.
  int Find(const std::string& plu) const {
    for (std::size_t i = 0; i < rows.size(); ++i)
      if (platform::env().CompareText(plu, rows[i].plu, false) == 0) return static_cast<int>(i);
    return -1;
  }
  // A row stored with idDomyslny therefore matches a request for idKod while IdentKodem is set,
  // and one for idPlu while it is clear.
  int Effective(int id) const {
    return id == idDomyslny ? (buffer->IdentKodem ? idKod : idPlu) : id;
  }
  // A row of the very same code bytes and the same effective identifier.
  bool Same(std::size_t i, const std::string& plu, int id) const {
    return rows[i].plu == plu && Effective(rows[i].identifier) == Effective(id);
  }
  // The first row with an equal-looking code is preferred, but it takes the amounts only if Same
  // accepts it. If rows "a" and "A" compare as equal and "A" is added, Find gives row 0, Same
  // rejects its bytes, and the scan settles on row 1 when the identifiers agree. With no such row
  // a new one is appended, even if its code looks like an existing one.
  void AddToPlu(const std::string& plu, long double q, long double v, int id) {
    int r = Find(plu);
    int target = -1;
    if (r >= 0 && Same(static_cast<std::size_t>(r), plu, id)) target = r;
    for (std::size_t i = 0; r >= 0 && target < 0 && i < rows.size(); ++i)
      if (Same(i, plu, id)) target = static_cast<int>(i);
    if (target < 0) {
      rows.push_back({plu, q, v, true, id});
      return;
    }
    rows[static_cast<std::size_t>(target)].quantity += q;
    rows[static_cast<std::size_t>(target)].value += v;
  }
};

// Short texts over an alphabet that has equal-looking codes, separators,
// line ends and a NUL.
std::string Text(fuzzing::Input& in) {
  // A brace-initialised char array gets no terminator, so sizeof is exactly the 14 listed
  // characters and the NUL among them is a deliberate choice.
  static const char kChars[] = {'0', '1', '2', 'a', 'A', 'b', '\xBF', ';', '=', '\r', '\n', '\0',
                                ' ', '['};
  std::string s;
  // The length is 0 to 4, so empty codes occur as well, and exhausted input, which reads as 0,
  // gives an empty text.
  for (int n = in.Byte() % 5; n > 0; --n) s += kChars[in.Byte() % sizeof kChars];
  return s;
}

// The divisor is 1, 2, 4 or 8, so the result is exact in binary: a word of 0xFFFF with a divisor
// byte of 3 gives -1/8 = -0.125. The model and the buffer thus start from identical values.
long double Amount(fuzzing::Input& in) {
  return static_cast<std::int16_t>(in.Word()) / static_cast<long double>(1 << (in.Byte() % 4));
}

// Bytes below 250 fold onto 0 to 2, so 7 becomes 1; 250 to 255 pass unchanged as identifiers
// outside that range, which lets a save meet one it refuses.
e_identifier Ident(fuzzing::Input& in) {
  std::uint8_t b = in.Byte();
  return static_cast<e_identifier>(b < 250 ? b % 3 : b);
}

HVXPosition Position(fuzzing::Input& in) {
  HVXPosition p;
  p.Plu = static_cast<std::int8_t>(in.Byte());
  p.Kod = Text(in);
  p.Ilosc = static_cast<std::int8_t>(in.Byte());
  // The word is unsigned and moves by at most 47 bits, so the largest value, 65535 shifted by 47,
  // still fits below 2^63 and stays positive.
  p.Wartosc = static_cast<std::int64_t>(static_cast<std::uint64_t>(in.Word()) << (in.Byte() % 48));
  p.Czas = in.Byte() / 24.0 + 45000;
  p.Opakowanie = in.Byte() % 4;
  return p;
}

HVXPayment Payment(fuzzing::Input& in) {
  HVXPayment m;
  m.Rodzaj = in.Byte() % 6;
  // The sign is extended first and the shift is done unsigned, so high bits drop out without
  // signed overflow. A word of -1 shifted by 62 gives -2^62.
  m.Kwota = static_cast<std::int64_t>(
      static_cast<std::uint64_t>(static_cast<std::int16_t>(in.Word())) << (in.Byte() % 63));
  m.Przelicznik = static_cast<std::int16_t>(in.Word());
  m.Liczba3 = static_cast<std::int8_t>(in.Byte());
  m.Opis = Text(in);
  m.Dodatkowe = in.Byte() % 2 ? -1 : 3;
  m.Tekst2 = Text(in);
  return m;
}

// A line shorter than a keyword cannot match it, since compare then sees only the characters that
// are there.
bool StartsWithAny(const std::string& line, const std::vector<std::string>& keys) {
  for (const std::string& k : keys)
    if (line.compare(0, k.size(), k) == 0) return true;
  return false;
}

// Every line of the file starts with one of the file's own keywords or is
// one of its headers; the sections come once each, in their order.
void CheckFile(const std::string& file) {
  // Some entries are bare prefixes. "L" accepts whatever follows it, which AddCashLine relies on,
  // so such lines are checked less strictly than those with a full keyword.
  static const std::vector<std::string> kKeys = {
      "PLU;", "KASPAR;", "GODZ;", "WALUTA;", "VAT;", "WPLATY;", "WYPLATY;", "RABATY;",
      "ZWROT_OPAKOWAN;", "SPRZEDAZ_OPAKOWAN;", "FPLATN_", "IL_KOSZYKOW;", "IL_LINII_PAR;",
      "KAS_", "L", "DATA_SPRZEDAZY;", "FISK_Z_PLU;", "NADPISZ_FISK;", "NADPISZ_OPAK;",
      "PODSUMUJ_OPAK;", "NADPISZ_PLU;", "DOKLEJ_PLU;", "[Paragon nr ", "TRN;", "KSK;", "ZAW;",
      "PMT;", "[INNA_OPER]", "OP_"};
  static const std::vector<std::string> kSections = {
      "[TOWAROWE]", "[OPERACJE]", "[RAPORT_GODZINOWY]", "[RAPORT_WALUTOWY]", "[FINANSOWE]",
      "[STAN_KASY]", "[FLAGI]"};
  // Text() can put a NUL into the fields it fills, so one that reaches the file unfiltered is
  // caught here.
  if (file.find('\0') != std::string::npos) std::abort();
  // Index of the first section still allowed. Sections may be left out: after [OPERACJE] it is 2,
  // [FINANSOWE] moves it to 5, and a second [OPERACJE] then runs off the list and aborts.
  std::size_t next = 0;
  std::size_t start = 0;
  while (start < file.size()) {
    std::size_t end = file.find('\n', start);
    if (end == std::string::npos) std::abort();  // every line is ended
    std::string line = file.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Only the one CR before the LF was dropped, so a CR still in the line came from inside a
    // field.
    if (line.find('\r') != std::string::npos) std::abort();
    start = end + 1;
    if (line.empty()) continue;
    // Receipt and other-operation headers may repeat, so they skip the section order and are
    // checked as keywords below.
    if (line[0] == '[' && line.compare(0, 12, "[Paragon nr ") != 0 && line != "[INNA_OPER]") {
      while (next < kSections.size() && kSections[next] != line) ++next;
      if (next == kSections.size()) std::abort();  // unknown, repeated or out of order
      ++next;
      continue;
    }
    if (!StartsWithAny(line, kKeys)) std::abort();
  }
}

void CheckRows(KSImpBuf& b, const Model& m) {
  // Equal counts come first, which keeps the row indexes used below within the buffer.
  if (b.CountPlu() != static_cast<int>(m.rows.size())) std::abort();
  KSImpTowRec r;
  for (std::size_t i = 0; i < m.rows.size(); ++i) {
    b.GetPlu(static_cast<int>(i), r);
    const Row& e = m.rows[i];
    if (r.plu != e.plu || r.quantity != e.quantity || r.value != e.value || r.save != e.save ||
        r.identifier != e.identifier)
      std::abort();
  }
}

void Save(KSImpBuf& b, const Model& m, bool stripZeros) {
  testing_support::MemEnv& files = fuzzing::Memory();
  const std::string path = fuzzing::MemDir() + "kasa.imp";
  // An earlier save may have left this file; without the removal, a refused save could not be told
  // from one that left output behind.
  files.Remove(path);
  CheckRows(b, m);
  try {
    b.Save(path, stripZeros);
  } catch (const rtl::Exception&) {
    // A refused identifier or operation: nothing of the file is left.
    if (files.Has(path) || files.Has(path + ".tmp")) std::abort();
    // The run goes on with the same buffer and model, so a later save still expects all the rows.
    return;
  }
  if (files.Has(path + ".tmp")) std::abort();
  CheckFile(files.Get(path));
  // After a successful save the receipt slots may still be counted, but each must be empty. A
  // refused save returns before this check.
  for (int i = 0; i < b.GetReceiptsCount(); ++i)
    if (b.GetReceipts(i)) std::abort();
}

// ---- the operations, each reading its arguments from the input ----

using Operation = void (*)(fuzzing::Input& in, KSImpBuf& b, Model& m);

// The arguments are read once into locals so that the buffer and the model get the same values.
void AddToPlu(fuzzing::Input& in, KSImpBuf& b, Model& m) {
  std::string plu = Text(in);
  long double q = Amount(in), v = Amount(in);
  e_identifier id = Ident(in);
  b.AddToPlu(plu, q, v, id);
  m.AddToPlu(plu, q, v, id);
}

void AddPlu(fuzzing::Input& in, KSImpBuf& b, Model& m) {
  std::string plu = Text(in);
  long double q = Amount(in), v = Amount(in);
  e_identifier id = Ident(in);
  b.AddPlu(plu, q, v, id);
  // This appends without searching, which creates the duplicate codes that Find and AddToPlu must
  // then resolve.
  m.rows.push_back({plu, q, v, true, id});
}

void ExclAddToPlu(fuzzing::Input& in, KSImpBuf& b, Model& m) {
  std::string plu = Text(in);
  long double q = Amount(in);
  b.ExclAddToPlu(plu, q, 1);
  // The first equal-looking row takes the amounts whatever its identifier, and an unknown code
  // adds no row.
  int r = m.Find(plu);
  if (r >= 0) {
    m.rows[static_cast<std::size_t>(r)].quantity += q;
    m.rows[static_cast<std::size_t>(r)].value += 1;
  }
}

void PutPlu(fuzzing::Input& in, KSImpBuf& b, Model& m) {
  // Without a row the modulo below would divide by zero.
  if (m.rows.empty()) return;
  int row = in.Byte() % static_cast<int>(m.rows.size());
  KSImpTowRec r;
  r.plu = Text(in);
  r.quantity = Amount(in);
  r.value = Amount(in);
  r.save = in.Byte() % 2;
  r.identifier = Ident(in);
  b.PutPlu(row, r);
  // The row's code may change here, so a lookup by the old code must no longer find this row; the
  // search after the operation tests this.
  m.rows[static_cast<std::size_t>(row)] = {r.plu, r.quantity, r.value, r.save, r.identifier};
}

void SetSaveFlag(fuzzing::Input& in, KSImpBuf& b, Model& m) {
  if (m.rows.empty()) return;
  int row = in.Byte() % static_cast<int>(m.rows.size());
  bool save = in.Byte() % 2;
  b.SetSaveFlag(row, save);
  m.rows[static_cast<std::size_t>(row)].save = save;
}

void AddTax(fuzzing::Input& in, KSImpBuf& b, Model&) {
  int taxno = in.Byte() % 4;
  switch (in.Byte() % 3) {
    case 0: b.AddNetTax(taxno, Amount(in)); break;
    case 1: b.AddVatTax(taxno, Amount(in)); break;
    default: b.AddBruTax(taxno, Amount(in)); break;
  }
}

void AddHourAndDiscounts(fuzzing::Input& in, KSImpBuf& b, Model&) {
  // The remainder keeps its sign, so hours run from -29 to 29 and include values outside a day.
  b.AddGodzinowy(static_cast<std::int8_t>(in.Byte()) % 30, Amount(in), in.Byte(), in.Byte());
  b.AddDiscount(Amount(in), in.Byte() % 2);
  b.AddBottlesTurned(Amount(in));
}

void AddParameter(fuzzing::Input& in, KSImpBuf& b, Model&) {
  std::string name = Text(in);
  b.AddParameter(name, Text(in));
}

void AddExchange(fuzzing::Input& in, KSImpBuf& b, Model&) {
  KSWymiana w;
  w.Nazwa = Text(in);
  w.Numer = in.Byte() % 3;
  // Two words fill all 32 bits, so amounts of both signs and near the limits of int occur.
  w.Kwota = static_cast<int>(static_cast<std::uint32_t>(in.Word()) << 16 | in.Word());
  b += w;
}

void AddCashier(fuzzing::Input& in, KSImpBuf& b, Model&) {
  b.Kas_ActiveKasjerSection();
  b.Kas_SetNumer(in.Byte() % 3);
  b.Kas_SetNazwisko(Text(in));
  b.Kas_AddKarty(Amount(in));
  std::string name = Text(in);
  long double kurs = Amount(in);
  b.Kas_AddWaluta(name, kurs, Amount(in), Amount(in));
}

// The leading "L" makes the line itself acceptable to CheckFile, while the text after it may hold
// line ends or '[' that must not start a line of their own.
void AddCashLine(fuzzing::Input& in, KSImpBuf& b, Model&) { b.AddLinieStanuKasy("L" + Text(in)); }

// The receipt is handed to the buffer at the end and is neither deleted nor used here afterwards,
// so the model takes its positions before that call.
void AddReceipt(fuzzing::Input& in, KSImpBuf& b, Model& m) {
  auto* r = new HVXParagon;
  r->RodzajKSK = in.Byte() % 2;
  r->Numer = static_cast<std::int8_t>(in.Byte());
  r->Liczba2 = static_cast<std::int8_t>(in.Byte()) % 2 ? -1 : 7;
  r->Tekst = std::string(in.Byte(), 'x') + Text(in);
  r->Data = in.Byte() / 24.0 + 45000;
  r->Rabat = static_cast<std::int8_t>(in.Byte());
  for (int n = in.Byte() % 4; n > 0; --n) r->DodajPozycje(Position(in));
  for (int n = in.Byte() % 4; n > 0; --n) r->DodajPlatnosc(Payment(in));
  b.LiczParagony = in.Byte() % 2;
  if (b.LiczParagony) {
    // The positions go into the sales like any other sale.
    for (const auto& p : r->Pozycje) {
      // Bytes up to 32 are trimmed from both ends, so " 1a\n" is booked as "1a" under idKod, while
      // " \r" becomes empty and is booked under the decimal text of Plu with idPlu. The unsigned
      // comparison keeps '\xBF' from counting as a low byte.
      std::string kod = p->Kod;
      std::size_t s = 0, e = kod.size();
      while (s < e && static_cast<unsigned char>(kod[s]) <= 32) ++s;
      while (e > s && static_cast<unsigned char>(kod[e - 1]) <= 32) --e;
      kod = kod.substr(s, e - s);
      if (kod.empty())
        m.AddToPlu(std::to_string(p->Plu), p->Ilosc, static_cast<long double>(p->Wartosc), idPlu);
      else
        m.AddToPlu(kod, p->Ilosc, static_cast<long double>(p->Wartosc), idKod);
    }
  }
  b.AddReceipt(r);
}

// The type runs from -1 to 6. Unlike a counted receipt, these positions leave the model alone, so
// they must not change the sales rows.
void AddOtherOperation(fuzzing::Input& in, KSImpBuf& b, Model&) {
  auto* o = new HVXOther;
  o->TypOperacji = static_cast<std::int8_t>(in.Byte() % 8 - 1);
  o->Tekst1 = Text(in);
  o->Tekst3 = Text(in);
  for (int n = in.Byte() % 3; n > 0; --n) o->DodajPozycje(Position(in));
  for (int n = in.Byte() % 3; n > 0; --n) o->DodajPlatnosc(Payment(in));
  b.AddReceiptOtherInfo(o);
}

void Clear(fuzzing::Input&, KSImpBuf& b, Model& m) {
  b.Clear();
  m.rows.clear();
}

// A refusal is an accepted outcome. The model stays as it was either way, so this call must not
// alter the sales rows.
void AddReceiptLine(fuzzing::Input& in, KSImpBuf& b, Model&) {
  try {
    b.AddLiniaParEx(Text(in), Amount(in), 0, 0, Text(in), TdtTools(45000.25),
                    static_cast<std::int8_t>(in.Byte()), 1, Ident(in));
  } catch (const rtl::Exception&) {
  }
}

void SetFlags(fuzzing::Input& in, KSImpBuf& b, Model&) {
  std::uint8_t f = in.Byte();
  b.FiskZPlu = f & 1;
  b.IdentKodem = f & 2;
  b.ZapiszParagony = f & 4;
  b.NadpiszOpak = f & 8;
}

// The model keeps its rows after a save, so the buffer must keep them too.
void SaveNow(fuzzing::Input& in, KSImpBuf& b, Model& m) { Save(b, m, in.Byte() % 2); }

// The operations by the input's choice; adding to the sales rows comes twice
// as often as each other operation.
const Operation kOperations[] = {
    AddToPlu,
    AddToPlu,
    AddPlu,
    ExclAddToPlu,
    PutPlu,
    SetSaveFlag,
    AddTax,
    AddHourAndDiscounts,
    AddParameter,
    AddExchange,
    AddCashier,
    AddCashLine,
    AddReceipt,
    AddOtherOperation,
    Clear,
    AddReceiptLine,
    SetFlags,
    SaveNow,
};
// The first six change the sales rows, which are then searched.
constexpr std::size_t kRowOperations = 6;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::Input in(data, size);
  KSImpBuf b;
  b.DataSprzedazy = TdtTools(45000.5);
  Model m{{}, &b};
  // Each step spends one byte on the stop mark before its operation byte. Exhausted input reads as
  // 0, never 0xFF, so a short input goes on with AddToPlu and empty texts until the limit of 400
  // ends it.
  for (int steps = 0; steps < 400 && in.Byte() != 0xFF; ++steps) {
    const std::size_t op = in.Byte() % std::size(kOperations);
    kOperations[op](in, b, m);
    // A row the model holds is found where the model finds it.
    if (op < kRowOperations && !m.rows.empty()) {
      // The code comes from the model after the operation, so a match always exists, and among
      // duplicates both sides must name the first row.
      const std::string& plu = m.rows[in.Byte() % m.rows.size()].plu;
      if (b.FindRec(plu) != m.Find(plu)) std::abort();
    }
  }
  // Inputs that never choose SaveNow still get their rows and file checked here, including row
  // changes made by receipts, which the search above skips.
  Save(b, m, in.Byte() % 2);
  return 0;
}
