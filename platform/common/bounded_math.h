// Small arithmetic and file helpers for readers of untrusted files. Same on every backend.
#pragma once
#include <cstdint>
#include <cstdio>

// a x b for non-negative factors, saturating at limit.
inline std::int64_t SaturatingProduct(std::int64_t a, std::int64_t b, std::int64_t limit) {
  std::int64_t product = 0;
  return __builtin_mul_overflow(a, b, &product) || product > limit ? limit : product;
}

// a + b for non-negative terms, saturating at limit.
inline std::int64_t SaturatingSum(std::int64_t a, std::int64_t b, std::int64_t limit) {
  return a > limit - b ? limit : a + b;
}

// The size in bytes of an open file, -1 when it cannot be told; the position is left at the end.
inline std::int64_t OpenFileBytes(std::FILE* file) {
  if (std::fseek(file, 0, SEEK_END) != 0) return -1;
  const long bytes = std::ftell(file);
  return bytes < 0 ? -1 : static_cast<std::int64_t>(bytes);
}
