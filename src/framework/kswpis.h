// One entry of a log file such as kasa.log, written as its lines come: the
// dashes and the header when it begins, the lines in blocks, the empty lines
// when it ends. Until it has ended the entry is the file's or nothing: a
// failure, Cofnij or the object's end takes it back out, and the file goes
// back to where it ended.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "baselib/ucstfile.h"
#include "framework/kslinie.h"

class TWpisLogu {
 public:
  // Opens `plik` (created when missing; others may read it meanwhile) and
  // begins the entry at its end. Raises the file's error.
  TWpisLogu(const std::string& plik, std::string_view naglowek);
  ~TWpisLogu();
  TWpisLogu(const TWpisLogu&) = delete;
  TWpisLogu& operator=(const TWpisLogu&) = delete;

  // Lines, each already followed by CR LF. Raises once the entry is taken back.
  void Dopisz(std::string_view linie);
  // The entry's end; the file is flushed and closed. Raises once the entry
  // is taken back.
  void Zakoncz();
  // Takes what was written of the entry back out; nothing once it ended.
  void Cofnij() noexcept;

 private:
  void Zapisz(std::string_view bajty);
  void ZapiszBufor();
  TMFile plik_;
  std::uint64_t koniec_ = 0;    // where the file ended before the entry
  std::string bufor_;           // small pieces gathered into one write
  std::size_t bezZrzutu_ = 0;   // bytes written since the last flush began
  bool otwarty_ = false;
};

// Lines of a TListaLinii going into the log entry they belong to while the
// list is still being filled: the entry begins with the first block that
// goes out, its header made then. A failure takes the entry back; the
// outflow then takes nothing more until the list is emptied, and the
// failure, when it lost lines that went out, is kept to be told.
class TOdplywDoLogu final : public TOdplywLinii {
 public:
  TOdplywDoLogu(std::function<std::string()> plik, std::function<std::string()> naglowek);
  ~TOdplywDoLogu() override;

  bool Wypusc(std::string_view blok) override;
  void Cofnij() override;

  // The entry begun and not yet ended or taken back.
  bool Trwa() const { return wpis_ != nullptr; }
  // The failure that took the entry back, handed over once; null when none.
  std::exception_ptr WezBlad() { return std::exchange(blad_, nullptr); }
  // The entry, when Trwa, for its last lines and its end; handed over, so
  // that the outflow no longer takes it back.
  std::unique_ptr<TWpisLogu> Przejmij() { return std::move(wpis_); }

 private:
  std::function<std::string()> plik_;
  std::function<std::string()> naglowek_;
  std::unique_ptr<TWpisLogu> wpis_;
  std::exception_ptr blad_;
  bool wyszly_ = false;      // lines went into the entry
  bool zatrzymany_ = false;  // a failure: nothing more is taken
};
