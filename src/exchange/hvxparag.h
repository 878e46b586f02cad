// Receipts and other register operations that a cash-register driver reads
// from its device and hands to the import buffer, with the text blocks the
// import file carries them in. Receipt headers end with CR LF, position and
// payment lines with a single LF: the readers of the import file take them
// so.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TMFile;

namespace ksimp {

// The text with every CR, LF and NUL turned into a blank, so that a value
// stays on its own line of the import file.
std::string OneLine(const std::string& text);
// A date-time in the compressed form of the import file (17 digits).
std::string Compressed(double dateTime);

}  // namespace ksimp

// One sold item of a receipt or of another operation.
struct HVXPosition {
  int Plu = -1;          // PLU number; -1 when the item is given by barcode only
  std::string Kod;       // barcode; empty when given by PLU number
  int Ilosc = 0;         // quantity
  std::int64_t Wartosc = 0;  // value
  int Liczba1 = 0;
  int Liczba2 = 0;
  double Czas = 0;       // time of the sale
  std::uint8_t Opakowanie = 0;  // 1 packaging sold, 2 packaging returned

  // "ZAW;..." ended by LF.
  std::string ToString() const;
};

// One payment of a receipt or of another operation.
struct HVXPayment {
  int Rodzaj = 0;            // 1 voucher, 2 cheque, 3 card, 4 other
  std::int64_t Kwota = 0;    // amount
  int Przelicznik = 100;     // multiplier in hundredths applied in the totals
  int Liczba1 = 0;
  int Liczba2 = 0;
  std::int8_t Liczba3 = 0;
  bool Ostatnia = false;     // the receipt's last payment; set by the receipt writer
  bool Znacznik = false;
  std::string Opis;
  double Czas = 0;           // time of the payment
  int Dodatkowe = -1;        // -1: no second part; else its first value
  std::string Tekst2;        // the second part
  int Liczba4 = 0;
  int Liczba5 = 0;

  // "PMT;..." ended by LF.
  std::string ToString() const;
};

// The driver's record of the current device reading from which a receipt
// takes the number and time it has not got yet.
struct HVXOdczyt {
  int Numer = -1;
  double Data = 0;
};

// The positions and payments an operation owns, in their order.
class HVXPozycjeIPlatnosci {
 public:
  HVXPozycjeIPlatnosci() = default;
  virtual ~HVXPozycjeIPlatnosci() = default;
  // The records are owned: a copy would free them twice.
  HVXPozycjeIPlatnosci(const HVXPozycjeIPlatnosci&) = delete;
  HVXPozycjeIPlatnosci& operator=(const HVXPozycjeIPlatnosci&) = delete;

  HVXPosition& DodajPozycje(const HVXPosition& p);
  HVXPayment& DodajPlatnosc(const HVXPayment& m);
  int IloscPozycji() const { return static_cast<int>(Pozycje.size()); }
  int IloscPlatnosci() const { return static_cast<int>(Platnosci.size()); }
  // An index outside the list raises the list's index error.
  HVXPosition& Pozycja(int i) const;
  HVXPayment& Platnosc(int i) const;

  std::vector<std::unique_ptr<HVXPosition>> Pozycje;
  std::vector<std::unique_ptr<HVXPayment>> Platnosci;
};

// One receipt. Drivers derive from it to fill it from their device.
class HVXParagon : public HVXPozycjeIPlatnosci {
 public:
  // The header keyword "KSK" without position lines; false: "TRN" with them.
  bool RodzajKSK = false;
  int Liczba1 = 0;
  int Numer = -1;        // -1: not yet assigned
  int Liczba2 = -1;      // -1 prints as empty
  int Liczba3 = -1;      // -1 prints as empty
  std::string Tekst;
  int Liczba4 = -1;      // -1 prints as empty
  double Data = 0;       // date and time; 0: not yet assigned
  int Rabat = 0;         // discount, added into the totals as an absolute value
  int Liczba5 = 0;

  // Takes the reading's number and time where this receipt has none yet.
  virtual void Uzupelnij(const HVXOdczyt& source);
  // Called by the import buffer before it takes the receipt.
  virtual void PrzedDodaniem() {}

  // The block header: CR LF "[Paragon nr N]" CR LF and the "KSK"/"TRN" line
  // with its CR LF, at most 255 characters; a longer one is shortened in
  // the free text only.
  std::string Naglowek() const;
  // The whole block. Marks the last payment as Ostatnia (and no other).
  std::string ToString();
  void ZapiszDoPliku(TMFile& file);
};

// One other register operation: pay-in, pay-out, void, cancellation,
// opening or shift closing.
class HVXOther : public HVXPozycjeIPlatnosci {
 public:
  std::int8_t TypOperacji = 0;  // 0 pay-in .. 5 shift closing
  std::string Tekst1, Tekst2, Tekst3;
  int Liczba1 = 0;
  int Liczba2 = 0;
  double Czas = 0;

  // LF "[INNA_OPER]" LF, the operation line with CR LF, then the position
  // and payment lines. A type outside 0..5 raises
  // "HVXOther::ToString() - nieobsługiwany tyoOperacji".
  std::string ToString() const;
  // The whole text at once; nothing of it when it cannot be built.
  void ZapiszDoPliku(TMFile& file) const;
};
