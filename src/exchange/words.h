// Splits a delimited text into words: no quoting, no escapes, an empty field
// between two separators is an empty word, a separator at the very end adds
// no empty word.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/object.h"

class TLJWords : public rtl::TObject {
  RTL_CLASS(TLJWords, rtl::TObject)
 public:
  TLJWords() = default;
  explicit TLJWords(std::string separator) : Separator(std::move(separator)) {}

  // Clears the words and PastEnd, splits `text` at Separator and answers the
  // number of words. After a word only the separator's first character is
  // consumed; an empty Separator keeps the whole text as one word.
  int SetText(std::string_view text);
  // Points at a text that the caller keeps in place, unchanged, until the
  // next SetText or UstawWidok: the words are views into it, no copy is
  // made, and the text is split only when a word or the count is first
  // asked for (a reader that takes the text whole pays nothing here).
  void UstawWidok(std::string_view text) {
    widok_ = text;
    PastEnd = false;
    podzielony_ = false;
  }
  // The text set last, whole.
  std::string_view Tekst() const { return widok_; }
  int Count() {
    Podziel();
    return count_;
  }
  // Word i (0-based); "" for a negative i; "" and PastEnd := true for an i
  // beyond the last word. Valid until the next SetText.
  const std::string& Word(int i);
  // The same word as a view, valid until the next SetText.
  std::string_view View(int i) {
    Podziel();
    if (i < 0) return std::string_view();
    if (i >= count_) {
      PastEnd = true;
      return std::string_view();
    }
    const Span& s = spans_[static_cast<std::size_t>(i)];
    return widok_.substr(s.from, s.size);
  }

  std::string Separator;  // set before SetText
  bool PastEnd = false;   // a word beyond the last one was asked for

 private:
  struct Span {
    std::size_t from, size;
  };
  int Split();
  // Splits the text set by UstawWidok if that is not done yet.
  void Podziel() {
    if (!podzielony_) {
      Split();
      MiejsceNaSlowa();
    }
  }
  // Room for every word's own string.
  void MiejsceNaSlowa();

  // The text of the last SetText and where its words are in it; a word
  // becomes a string of its own only when Word asks for it. The storage is
  // kept between calls so that splitting line after line reuses it; only
  // the first count_ spans are valid.
  std::string text_;
  std::string_view widok_;  // the text split: text_, or the caller's
  std::vector<Span> spans_;
  int count_ = 0;
  bool podzielony_ = true;  // count_ and spans_ are those of widok_
  // words_[i] holds word i of the text of split number made_[i].
  std::vector<std::string> words_;
  std::vector<std::uint32_t> made_;
  std::uint32_t split_ = 0;
};
