#include "exchange/words.h"

namespace {
const std::string kEmpty;
}

int TLJWords::SetText(std::string_view text) {
  count_ = 0;
  PastEnd = false;
  auto add = [this](std::string_view w) {
    if (count_ < static_cast<int>(words_.size()))
      words_[count_].assign(w.data(), w.size());
    else
      words_.emplace_back(w);
    ++count_;
  };
  // A one-character separator, the usual case, is found with a plain
  // character search.
  const bool single = Separator.size() == 1;
  const char sep = single ? Separator[0] : '\0';
  while (!text.empty()) {
    std::size_t p = single ? text.find(sep)
                           : Separator.empty() ? std::string_view::npos : text.find(Separator);
    if (p == std::string_view::npos) {
      add(text);
      break;
    }
    add(text.substr(0, p));
    text.remove_prefix(p + 1);
  }
  return count_;
}

const std::string& TLJWords::Word(int i) {
  if (i < 0) return kEmpty;
  if (i >= count_) {
    PastEnd = true;
    return kEmpty;
  }
  return words_[i];
}
