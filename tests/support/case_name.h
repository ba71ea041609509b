// Readable names for the rows of parameterised suites, so that test listings and failures say
// which behaviour a row checks:
//   INSTANTIATE_TEST_SUITE_P(Lines, SplitTest, ::testing::ValuesIn(Cases), test_support::CaseName());
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <type_traits>

namespace test_support {

// A valid test name made of free text: letters, digits and underscores stay, every run of other
// characters becomes one underscore, none at either end ("2 to x, last cell" -> "2_to_x_last_cell").
inline std::string TestName(std::string_view text) {
  std::string name;
  bool gap = false;
  for (char c : text) {
    const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!kept) {
      gap = true;
      continue;
    }
    if (gap && !name.empty()) name += '_';
    gap = false;
    name += c;
  }
  return name;
}

// Name generator: a row's `name` field, or the row itself when it is a text. GoogleTest refuses an
// empty or repeated name when the suite is registered.
struct CaseName {
  template <class Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    if constexpr (std::is_convertible_v<const Case&, std::string_view>) {
      return TestName(info.param);
    } else {
      return TestName(info.param.name);
    }
  }
};

}  // namespace test_support
