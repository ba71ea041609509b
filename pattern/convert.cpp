// Text to number conversions of the pattern and configuration files.
#include <cfloat>
#include <charconv>
#include <climits>

#include "pattern/pattern.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

size_t SkipBlanks(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  return i;
}

}  // namespace

// Reads optional leading blanks, an optional sign and then digits, stopping at the first other
// character, so "12ab" gives 12 and text with no digits gives 0. The value is clamped while it is
// accumulated: "99999999999" gives INT_MAX and "-99999999999" gives INT_MIN.
int TextToInt(std::string_view text) {
  size_t i = SkipBlanks(text);
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // The negative limit is 2147483648, one more than INT_MAX, so negating a clamped value lands
  // exactly on INT_MIN.
  const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
  long long value = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > limit) value = limit;
  }
  return static_cast<int>(negative ? -value : value);
}

// The sign is taken off here, so from_chars only ever sees the unsigned text; no digit at all, as
// in "." or "-e5", gives 0.0.
double TextToDouble(std::string_view text) {
  size_t i = SkipBlanks(text);
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const size_t start = i;

  // Mantissa: digits with an optional decimal point; the decimal exponent of its first
  // non-zero digit decides between overflow and underflow below.
  int digits = 0;
  long long leadExponent = 0;
  bool seenNonZero = false;
  bool afterPoint = false;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c == '.' && !afterPoint) {
      afterPoint = true;
      continue;
    }
    if (!IsDigit(c)) break;
    ++digits;
    if (!seenNonZero && c != '0') seenNonZero = true;
    // For example "123.4" ends with leadExponent 3, and "0.004" with -2.
    if (seenNonZero && !afterPoint) ++leadExponent;
    if (!seenNonZero && afterPoint) --leadExponent;
  }
  if (digits == 0) return 0.0;

  long long exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    size_t j = i + 1;
    bool exponentNegative = false;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) exponentNegative = text[j++] == '-';
    // An exponent counts only when a digit follows the "e". In "1e" or "1e+", i stays on the "e",
    // so only the mantissa is converted.
    if (j < text.size() && IsDigit(text[j])) {
      for (; j < text.size() && IsDigit(text[j]); ++j)
        if (exponent < 100000) exponent = exponent * 10 + (text[j] - '0');
      if (exponentNegative) exponent = -exponent;
      i = j;
    }
  }

  double value = 0.0;
  std::from_chars_result result = std::from_chars(text.data() + start, text.data() + i, value);
  // from_chars leaves value unset when the result is out of range, so the sign is decided here.
  // "1e400" has 1 + 400 > 0 and gives DBL_MAX; "1e-400" has 1 - 400 < 0 and gives 0.0.
  if (result.ec == std::errc::result_out_of_range)
    value = leadExponent + exponent > 0 ? DBL_MAX : 0.0;
  return negative ? -value : value;
}
