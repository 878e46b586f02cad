// A text builder: collects characters in a small staging area and moves them
// into the string in blocks.
#pragma once

#include <string>

#include "rtl/object.h"

class TMStrBuffer : public rtl::TObject {
  RTL_CLASS(TMStrBuffer, rtl::TObject)
 public:
  TMStrBuffer() = default;

  void Clear();
  void AddChar(char c) { AddBuff(&c, 1); }
  void AddStr(const std::string& s) { AddBuff(s.data(), static_cast<int>(s.size())); }
  // Adds `n` characters of `chars`; a negative `n` adds up to the
  // terminating zero.
  void AddBuff(const char* chars, int n);
  // The text collected so far.
  const std::string& Data();
  // Number of characters collected.
  int GetLength() const { return FLength; }

 private:
  void Flush();

  static constexpr int kStageSize = 64;
  std::string FData;
  int FLength = 0;
  char FStage[kStageSize] = {};
  int FStageCount = 0;
};
