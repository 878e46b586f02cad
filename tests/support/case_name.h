// The name of a parameterised test's case: its `name` field with every byte
// that is not a letter or digit made '_', so that gtest and ctest list each
// case by what it tries, never by its bytes.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace testing_support {

template <class Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  std::string n;
  for (char ch : std::string(info.param.name))
    n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  return n;
}

}  // namespace testing_support
