// SDL's allocator after start-up: blocks of every size keep their bytes through reallocation in
// both directions, picture-sized ones start on a 2 MB boundary, and all of them are freed with
// SDL_free, also those made before the switch.
#include <gtest/gtest.h>
#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/system.h"
#include "tests/support/case_name.h"

namespace {

constexpr std::size_t Mb = std::size_t{1} << 20;

struct ResizeCase {
  const char* name;
  std::size_t from;
  std::size_t to;
};

class SdlBlocks : public ::testing::TestWithParam<ResizeCase> {
 protected:
  static void SetUpTestSuite() {
    before_ = SDL_malloc(3 * Mb);  // made with SDL's allocator before the switch
    SetLogOutput(0);
    SetScreenMode(320, 180, 32, 60);
    ASSERT_EQ(InitializePlatform(), 0);
  }
  static void TearDownTestSuite() {
    SDL_free(before_);
    ShutdownPlatform();
  }
  static void* before_;
};
void* SdlBlocks::before_ = nullptr;

void Fill(unsigned char* bytes, std::size_t size) {
  for (std::size_t i = 0; i < size; i += 4093) bytes[i] = static_cast<unsigned char>(i / 4093 + 1);
  bytes[size - 1] = 0xA5;
}

TEST_P(SdlBlocks, ReallocationKeepsTheBytesAndLargeBlocksAreAligned) {
  const ResizeCase& c = GetParam();
  auto* block = static_cast<unsigned char*>(SDL_malloc(c.from));
  ASSERT_NE(block, nullptr);
  if (c.from >= 2 * Mb) {
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % (2 * Mb), 0u);
  }
  Fill(block, c.from);
  std::vector<unsigned char> expected(block, block + c.from);
  auto* grown = static_cast<unsigned char*>(SDL_realloc(block, c.to));
  ASSERT_NE(grown, nullptr);
  if (c.to >= 2 * Mb) {
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(grown) % (2 * Mb), 0u);
  }
  const std::size_t kept = std::min(c.from, c.to);
  EXPECT_EQ(std::memcmp(grown, expected.data(), kept), 0);
  std::memset(grown, 0x5A, c.to);  // the whole new size is usable
  SDL_free(grown);
}

INSTANTIATE_TEST_SUITE_P(Sizes, SdlBlocks, ::testing::Values(
    ResizeCase{"small to small", 100, 5000},
    ResizeCase{"small to picture", 64 * 1024, 3 * Mb},
    ResizeCase{"picture to larger picture", 3 * Mb, 9 * Mb + 77},
    ResizeCase{"picture to smaller picture", 9 * Mb, 2 * Mb},
    ResizeCase{"picture to small", 8 * Mb + 72, 1000},
    ResizeCase{"exactly two megabytes", 2 * Mb, 2 * Mb}),
    test_support::CaseName());

TEST_F(SdlBlocks, ABlockFromBeforeStartUpIsResizedAndFreed) {
  auto* bytes = static_cast<unsigned char*>(SDL_malloc(5 * Mb));
  ASSERT_NE(bytes, nullptr);
  Fill(bytes, 5 * Mb);
  SDL_free(bytes);
  before_ = SDL_realloc(before_, 6 * Mb);
  ASSERT_NE(before_, nullptr);
  void* zeroed = SDL_calloc(3, Mb);
  ASSERT_NE(zeroed, nullptr);
  EXPECT_EQ(static_cast<unsigned char*>(zeroed)[3 * Mb - 1], 0);
  SDL_free(zeroed);
}

}  // namespace
