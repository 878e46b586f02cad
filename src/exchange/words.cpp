#include "exchange/words.h"

#include <algorithm>
#include <cstring>

namespace {
const std::string kEmpty;
}

int TLJWords::SetText(std::string_view text) {
  const int n = Split(text);
  // Room for every word's own string now, so that a word asked for later
  // never moves one handed out before.
  if (words_.size() < spans_.size()) {
    words_.resize(spans_.size());
    made_.resize(spans_.size(), 0);
  }
  return n;
}

int TLJWords::Split(std::string_view text) {
  count_ = 0;
  PastEnd = false;
  if (++split_ == 0) {
    // Once in 2^32 splits the marks start again.
    std::fill(made_.begin(), made_.end(), 0);
    split_ = 1;
  }
  text_.assign(text.data(), text.size());
  auto add = [this](std::size_t from, std::size_t size) {
    if (count_ < static_cast<int>(spans_.size()))
      spans_[static_cast<std::size_t>(count_)] = Span{from, size};
    else
      spans_.push_back(Span{from, size});
    ++count_;
  };
  const std::string_view all(text_);
  std::size_t from = 0;
  if (Separator.size() == 1) {
    const char sep = Separator[0];
    // The usual case: a character search from word to word.
    const char* d = text_.data();
    const std::size_t size = text_.size();
    while (from < size) {
      const void* p = std::memchr(d + from, sep, size - from);
      if (!p) {
        add(from, size - from);
        break;
      }
      const std::size_t i = static_cast<std::size_t>(static_cast<const char*>(p) - d);
      add(from, i - from);
      from = i + 1;
    }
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
  if (i < 0) return kEmpty;
  if (i >= count_) {
    PastEnd = true;
    return kEmpty;
  }
  const std::size_t k = static_cast<std::size_t>(i);
  if (made_[k] != split_) {
    const Span& s = spans_[k];
    words_[k].assign(text_, s.from, s.size);
    made_[k] = split_;
  }
  return words_[k];
}
