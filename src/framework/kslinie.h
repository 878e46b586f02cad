// The lines of a report as the log file takes them, each followed by CR LF,
// gathered in blocks that are written out one after another: a list of a
// million refused goods costs its bytes and no allocation per line, and no
// block moves once it is full. The first lines are kept apart as well for
// the host's window, which shows no more of them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Where the lines of a long list go while the list is still being filled
// (the log entry they belong to), so that they need not all wait in memory.
class TOdplywLinii {
 public:
  virtual ~TOdplywLinii() = default;
  // The lines of one block go out. False when they cannot: the outflow then
  // takes no more, and the list keeps its lines from here on.
  virtual bool Wypusc(std::string_view blok) = 0;
  // The list was emptied: the lines that went out are taken back.
  virtual void Cofnij() = 0;
};

class TListaLinii {
 public:
  // The first lines kept for showing.
  static constexpr int kPokazywane = 10;

  void Dodaj(std::string_view linia);
  // A line written in place: its bytes go on to the end of the returned
  // text (`zapas` of them are made room for), then ZakonczLinie ends it.
  // Nothing else may touch the list in between.
  std::string& NowaLinia(std::size_t zapas);
  void ZakonczLinie();
  // The lines of `inna` go on to the end of this list; `inna` is left empty.
  void Przenies(TListaLinii& inna);
  // A copy of the lines of `inna` goes on to the end of this list.
  void Dopisz(const TListaLinii& inna);
  // Empties the list; lines that went out to an outflow are taken back.
  void Wyczysc();
  // From now on, once the list holds more than `zatrzymane` bytes, its
  // blocks go out to `odplyw` as the next one is begun (null: none). The
  // outflow outlives the list's filling; a list whose lines went out is
  // not moved or copied into another.
  void UstawOdplyw(TOdplywLinii* odplyw, std::size_t zatrzymane);
  // True when lines of the list went out to its outflow.
  bool Wyplynely() const { return wyplynely_; }

  int Ilosc() const { return ilosc_; }
  bool Pusta() const { return ilosc_ == 0; }
  // Line i (0 .. kPokazywane-1) of the first ones; i below Ilosc().
  const std::string& Pierwsza(int i) const { return pierwsze_[static_cast<std::size_t>(i)]; }
  // One after another, the blocks are every line followed by CR LF (those
  // that did not go out to the outflow).
  const std::vector<std::string>& Bloki() const { return bloki_; }
  // The blocks as one text.
  std::string Tekst() const;

 private:
  static constexpr std::size_t kBlok = 65536;
  // Every block to the outflow, the memory of the first kept for the next
  // lines; false (the blocks kept) when the outflow takes no more.
  bool Wypusc();
  std::vector<std::string> bloki_;
  TOdplywLinii* odplyw_ = nullptr;
  std::size_t zatrzymane_ = 0;  // bytes kept before the blocks go out
  bool plynie_ = false;         // the outflow takes blocks
  bool wyplynely_ = false;
  std::vector<std::string> pierwsze_;
  std::size_t poczatekLinii_ = 0;  // where the line being written starts in the last block
  int ilosc_ = 0;
};
