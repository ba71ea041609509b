// SDL's allocator after start-up: blocks of every size keep their bytes through reallocation in
// both directions, picture-sized ones start on a 2 MB boundary and stay in place while they fit
// their mapping, a failure is a null pointer, and all blocks are freed with SDL_free, also those
// made before the switch.
#include <gtest/gtest.h>
#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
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
  bool inPlace;  // the block keeps its address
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
  if (c.inPlace) {
    EXPECT_EQ(grown, block);
  }
  if (c.to >= 2 * Mb || c.inPlace) {
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(grown) % (2 * Mb), 0u);
  }
  const std::size_t kept = std::min(c.from, c.to);
  EXPECT_EQ(std::memcmp(grown, expected.data(), kept), 0);
  std::memset(grown, 0x5A, c.to);  // the whole new size is usable
  SDL_free(grown);
}

INSTANTIATE_TEST_SUITE_P(Sizes, SdlBlocks, ::testing::Values(
    ResizeCase{"small to small", 100, 5000, false},
    ResizeCase{"small to picture", 64 * 1024, 3 * Mb, false},
    ResizeCase{"picture to larger picture", 3 * Mb, 9 * Mb + 77, false},
    ResizeCase{"picture grows within its mapping", 3 * Mb, 4 * Mb, true},
    ResizeCase{"picture to smaller picture", 9 * Mb, 2 * Mb + 1, true},
    ResizeCase{"picture to small", 8 * Mb + 72, 1000, true},
    ResizeCase{"exactly two megabytes", 2 * Mb, 2 * Mb, true}),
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
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(zeroed) % (2 * Mb), 0u) << "calloc maps large blocks too";
  EXPECT_EQ(static_cast<unsigned char*>(zeroed)[3 * Mb - 1], 0);
  SDL_free(zeroed);
}

// Requests that cannot be met give a null pointer (no exception through SDL's C code, no abort),
// and a failed reallocation leaves the old block as it was.
TEST_F(SdlBlocks, AFailedAllocationIsANullPointer) {
  const std::size_t beyondAddressSpace = std::size_t{1} << 50;
  EXPECT_EQ(SDL_malloc(beyondAddressSpace), nullptr);
  EXPECT_EQ(SDL_malloc(SIZE_MAX), nullptr);
  EXPECT_EQ(SDL_calloc(1, beyondAddressSpace), nullptr);
  EXPECT_EQ(SDL_calloc(std::size_t{1} << 40, std::size_t{1} << 40), nullptr) << "count * size overflows";
  for (std::size_t size : {std::size_t{4000}, 3 * Mb}) {
    SCOPED_TRACE(size);
    auto* block = static_cast<unsigned char*>(SDL_malloc(size));
    ASSERT_NE(block, nullptr);
    Fill(block, size);
    std::vector<unsigned char> expected(block, block + size);
    EXPECT_EQ(SDL_realloc(block, beyondAddressSpace), nullptr);
    EXPECT_EQ(std::memcmp(block, expected.data(), size), 0);
    SDL_free(block);
  }
}

// More live picture-sized blocks than the allocator keeps track of: the extra ones come from the C
// library, and every one is usable and freed. Only those are touched: a byte of a mapped block
// would fault in a whole huge page.
TEST_F(SdlBlocks, BlocksBeyondTheTrackedNumberStillWork) {
  std::vector<unsigned char*> blocks;
  int fromTheCLibrary = 0;
  for (int i = 0; i < 5000; ++i) {
    auto* block = static_cast<unsigned char*>(i % 2 ? SDL_calloc(1, 2 * Mb) : SDL_malloc(2 * Mb));
    ASSERT_NE(block, nullptr) << i;
    if (reinterpret_cast<std::uintptr_t>(block) % (2 * Mb) != 0) {
      ++fromTheCLibrary;
      if (i % 2) {
        EXPECT_EQ(block[2 * Mb - 1], 0) << i;
      }
      block[0] = static_cast<unsigned char>(i);
    }
    blocks.push_back(block);
  }
  EXPECT_GT(fromTheCLibrary, 0);
  for (int i = 0; i < 5000; ++i) {
    if (reinterpret_cast<std::uintptr_t>(blocks[i]) % (2 * Mb) != 0) {
      EXPECT_EQ(blocks[i][0], static_cast<unsigned char>(i));
    }
    SDL_free(blocks[i]);
  }
  void* again = SDL_malloc(3 * Mb);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(again) % (2 * Mb), 0u) << "the freed entries are used again";
  SDL_free(again);
}

// Resident kB of the mappings that start within [start, start + size), from /proc/self/smaps.
long ResidentKbOfRange(const void* start, std::size_t size) {
  const auto from = reinterpret_cast<std::uintptr_t>(start);
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  bool inside = false;
  long kb = 0;
  while (std::getline(smaps, line)) {
    std::uintptr_t begin = 0;
    char dash = 0;
    std::istringstream fields(line);
    if (line.rfind("Rss:", 0) == 0) {
      if (inside) kb += std::stol(line.substr(4));
    } else if (fields >> std::hex >> begin >> dash && dash == '-') {
      inside = begin >= from && begin < from + size;
    }
  }
  return kb;
}

// A block a little past whole huge pages (a picture's pixels with SDL's header) costs its bytes in
// small pages past the last whole huge page, not another huge page; every byte is touched.
TEST_F(SdlBlocks, TheTailPastTheLastWholeHugePageCostsOnlyItsSmallPages) {
  for (std::size_t size : {4 * Mb + 64, 2 * Mb + 4096, 5 * Mb, 4 * Mb}) {
    SCOPED_TRACE(size);
    auto* block = static_cast<unsigned char*>(SDL_malloc(size));
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(reinterpret_cast<std::uintptr_t>(block) % (2 * Mb), 0u);
    std::memset(block, 0x5A, size);
    const long smallPagesKb = static_cast<long>((size + 4095) / 4096 * 4);
    EXPECT_LE(ResidentKbOfRange(block, (size + 2 * Mb - 1) / (2 * Mb) * (2 * Mb)), smallPagesKb);
    SDL_free(block);
  }
}

}  // namespace
