#include "exchange/words.h"

#include <algorithm>

namespace {
const std::string kEmpty;
}

int TLJWords::SetText(std::string_view text) {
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
  // A one-character separator, the usual case, is found with a plain
  // character search.
  const std::string_view all(text_);
  const bool single = Separator.size() == 1;
  const char sep = single ? Separator[0] : '\0';
  std::size_t from = 0;
  while (from < all.size()) {
    std::size_t p = single ? all.find(sep, from)
                           : Separator.empty() ? std::string_view::npos : all.find(Separator, from);
    if (p == std::string_view::npos) {
      add(from, all.size() - from);
      break;
    }
    add(from, p - from);
    from = p + 1;
  }
  return count_;
}

std::string_view TLJWords::View(int i) {
  if (i < 0) return std::string_view();
  if (i >= count_) {
    PastEnd = true;
    return std::string_view();
  }
  const Span& s = spans_[static_cast<std::size_t>(i)];
  return std::string_view(text_).substr(s.from, s.size);
}

const std::string& TLJWords::Word(int i) {
  if (i < 0) return kEmpty;
  if (i >= count_) {
    PastEnd = true;
    return kEmpty;
  }
  const std::size_t k = static_cast<std::size_t>(i);
  if (k >= words_.size()) {
    words_.resize(spans_.size());
    made_.resize(spans_.size(), 0);
  }
  if (made_[k] != split_) {
    const Span& s = spans_[k];
    words_[k].assign(text_, s.from, s.size);
    made_[k] = split_;
  }
  return words_[k];
}
