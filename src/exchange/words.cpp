#include "exchange/words.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/bytescan.h"

namespace {
const std::string kEmpty;
}

int TLJWords::SetText(std::string_view text) {
  text_.assign(text.data(), text.size());
  widok_ = text_;
  const int n = Split();
  MiejsceNaSlowa();
  return n;
}

void TLJWords::MiejsceNaSlowa() {
  // Now, so that a word asked for later never moves one handed out before.
  if (words_.size() < spans_.size()) {
    words_.resize(spans_.size());
    made_.resize(spans_.size(), 0);
  }
}

int TLJWords::Split() {
  podzielony_ = true;
  count_ = 0;
  PastEnd = false;
  if (++split_ == 0) {
    // Once in 2^32 splits the marks start again.
    std::fill(made_.begin(), made_.end(), 0);
    split_ = 1;
  }
  auto add = [this](std::size_t from, std::size_t size) {
    if (count_ < static_cast<int>(spans_.size()))
      spans_[static_cast<std::size_t>(count_)] = Span{from, size};
    else
      spans_.push_back(Span{from, size});
    ++count_;
  };
  const std::string_view all = widok_;
  std::size_t from = 0;
  if (Separator.size() == 1) {
    // The usual case. The words of a goods line are a few characters each,
    // too short for a search call per word to pay: the text is looked at
    // a machine word at a time, and every separator in it taken from a
    // mask of its places. The spans are written through locals, so
    // that nothing of the object is stored and read again per word.
    const char sep = Separator[0];
    const char* const d = widok_.data();
    const std::size_t size = widok_.size();
    Span* out = spans_.data();
    std::size_t room = spans_.size();
    std::size_t n = 0;
    auto word = [&](std::size_t to) {
      if (n == room) {
        spans_.resize(room < 16 ? 16 : room * 2);
        out = spans_.data();
        room = spans_.size();
      }
      out[n++] = Span{from, to - from};
      from = to + 1;
    };
    std::size_t i = 0;
    constexpr std::size_t kWord = sizeof(platform::ScanWord);
    const unsigned char s = static_cast<unsigned char>(sep);
    for (; size - i >= kWord; i += kWord)
      for (platform::ScanWord m = platform::EqualBytes(platform::LoadScanWord(d + i), s); m != 0; m &= m - 1)
        word(i + static_cast<std::size_t>(std::countr_zero(m) >> 3));
    for (; i < size; ++i)
      if (d[i] == sep) word(i);
    if (from < size) word(size);
    count_ = static_cast<int>(n);
    return count_;
  }
  while (from < all.size()) {
    std::size_t p = Separator.empty() ? std::string_view::npos : all.find(Separator, from);
    if (p == std::string_view::npos) {
      add(from, all.size() - from);
      break;
    }
    add(from, p - from);
    from = p + 1;
  }
  return count_;
}

const std::string& TLJWords::Word(int i) {
  Podziel();
  if (i < 0) return kEmpty;
  if (i >= count_) {
    PastEnd = true;
    return kEmpty;
  }
  const std::size_t k = static_cast<std::size_t>(i);
  if (made_[k] != split_) {
    const Span& s = spans_[k];
    words_[k].assign(widok_.data() + s.from, s.size);
    made_[k] = split_;
  }
  return words_[k];
}
