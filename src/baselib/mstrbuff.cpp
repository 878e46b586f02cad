/*
 * Appended text gathers in a fixed staging array, which is moved to the string when full or when
 * the text is read.
 */
#include "baselib/mstrbuff.h"

#include <algorithm>
#include <cstring>

void TMStrBuffer::Clear() {
  FData.clear();
  FLength = 0;
  FStageCount = 0;
}

void TMStrBuffer::AddBuff(const char* chars, int n) {
  if (chars == nullptr) return;
  if (n < 0) n = static_cast<int>(std::strlen(chars));
  FLength += n;
  // With 60 bytes staged, 10 more split into 4, which fill and flush the stage, and 6 that stay.
  while (n > 0) {
    int take = std::min(n, kStageSize - FStageCount);
    std::memcpy(FStage + FStageCount, chars, static_cast<std::size_t>(take));
    FStageCount += take;
    chars += take;
    n -= take;
    if (FStageCount == kStageSize) Flush();
  }
}

const std::string& TMStrBuffer::Data() {
  Flush();
  return FData;
}

void TMStrBuffer::Flush() {
  // Moved by length, so zero bytes in the text are kept like any other.
  FData.append(FStage, static_cast<std::size_t>(FStageCount));
  FStageCount = 0;
}
