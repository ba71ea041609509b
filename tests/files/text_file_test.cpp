// Text files read line by line: line ends, the 255-byte limit, encodings.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/support/case_name.h"
#include "tests/support/temp_folder.h"

namespace {

// A TempFolder with one fixed prefix, plus a helper that writes files into it.
class TempFolder : public test_support::TempFolder {
 public:
  TempFolder() : test_support::TempFolder("corvana-text") {}
  // Writes the file name in the folder; its path.
  std::string Write(const std::string& name, const std::string& bytes) const {
    std::string file = path() + "/" + name;
    // Binary mode keeps CR LF pairs as written. The temporary stream closes at the end of the
    // statement, so the file is complete before its path is returned.
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
  }
};

// Every line the reader returns, in order, read while the end test gives 0.
std::vector<std::string> ReadAll(const std::string& path) {
  std::vector<std::string> lines;
  int file = OpenTextFile(path);
  // The buffer is 256 bytes because the longest line the reader returns is 255 bytes plus its
  // terminating zero.
  char buffer[256];
  // Caps the loop at 10000 reads, so a reader that never reports its end fails the test instead of
  // hanging it.
  int guard = 0;
  while (TextFileAtEnd(file) == 0 && guard++ < 10000) {
    // Zero means a successful read; a failure is recorded, but the line is still kept.
    EXPECT_EQ(ReadTextLine(file, buffer), 0);
    lines.emplace_back(buffer);
  }
  CloseTextFile(file);
  return lines;
}

using Lines = std::vector<std::string>;

struct LineCase {
  const char* name;
  std::string bytes;
  Lines expected;
};

class LineEnds : public testing::TestWithParam<LineCase> {};

TEST_P(LineEnds, SplitsAsExpected) {
  TempFolder dir;
  EXPECT_EQ(ReadAll(dir.Write("f.txt", GetParam().bytes)), GetParam().expected);
}

std::string Repeat(char c, size_t n) { return std::string(n, c); }

// A CR counts only directly before an LF, and a zero byte ends a line just as an LF does. A line
// of exactly 255 bytes fills the buffer before its CR LF is reached, so that line end comes back
// as an extra empty line. A 256-byte line splits into 255 and 1, and a 300-byte line into 255 and
// 45.
INSTANTIATE_TEST_SUITE_P(
    Cases, LineEnds,
    testing::Values(
        LineCase{"CrLf", "#a:1;\r\n#b:2;\r\n", {"#a:1;", "#b:2;"}},
        LineCase{"BareLf", "#a:1;\n#b:2;\n", {"#a:1;", "#b:2;"}},
        LineCase{"CrBeforeLfDropped", "x\r\ny\n", {"x", "y"}},
        LineCase{"BareCrStaysInLine", "a\rb\r\nc", {"a\rb", "c"}},
        LineCase{"NoFinalLineEnd", "last", {"last"}},
        LineCase{"EmptyLinesKept", "a\r\n\r\n\nb", {"a", "", "", "b"}},
        LineCase{"ZeroByteEndsLine", std::string("ab\0cd\n", 6), {"ab", "cd"}},
        LineCase{"Line254", Repeat('x', 254) + "\r\nz", {Repeat('x', 254), "z"}},
        LineCase{"Line255ThenCrLfGivesEmptyLine", Repeat('x', 255) + "\r\nz", {Repeat('x', 255), "", "z"}},
        LineCase{"Line256", Repeat('x', 256) + "\r\nz", {Repeat('x', 255), "x", "z"}},
        LineCase{"Line300", Repeat('x', 300) + "\n", {Repeat('x', 255), Repeat('x', 45)}},
        LineCase{"EmptyFile", "", {}}),
    test_support::CaseName());

// 254 + 3 = 257 bytes is over 255, so the whole character moves to the second line rather than
// being split.
TEST(TextFile, MultiByteCharacterStraddlingTheLimitMovesToNextRead) {
  TempFolder dir;
  // 254 ASCII bytes, then a 3-byte character: it does not fit whole into 255 bytes.
  std::string line = Repeat('x', 254) + "\xE3\x81\x82" + "y";
  Lines lines = ReadAll(dir.Write("f.txt", line));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], Repeat('x', 254));
  EXPECT_EQ(lines[1], "\xE3\x81\x82y");
}

struct EncodingCase {
  const char* name;
  std::string bytes;
  Lines expected;
};

class Encodings : public testing::TestWithParam<EncodingCase> {};

// Each file must come back as UTF-8 lines. A UTF-8 byte order mark is dropped, and UTF-16 in
// either byte order is converted, with its CR LF ending the line. Shift-JIS is converted too, and
// each byte of an invalid pair becomes "?".
TEST_P(Encodings, ConvertToUtf8) {
  TempFolder dir;
  EXPECT_EQ(ReadAll(dir.Write("f.txt", GetParam().bytes)), GetParam().expected);
}

// "#title:あ①;" in each encoding; ① (circled digit one) exists in CP932 only.
INSTANTIATE_TEST_SUITE_P(
    Cases, Encodings,
    testing::Values(
        EncodingCase{"Utf8Bom", "\xEF\xBB\xBF#t:\xE3\x81\x82;\r\n", {"#t:\xE3\x81\x82;"}},
        EncodingCase{"Utf8NoBom", "#t:\xE3\x81\x82\xE2\x91\xA0;\n", {"#t:\xE3\x81\x82\xE2\x91\xA0;"}},
        EncodingCase{"Utf16Le", std::string("\xFF\xFE#\0t\0:\0\x42\x30\r\0\n\0z\0", 16),
                     {"#t:\xE3\x81\x82", "z"}},
        EncodingCase{"Utf16Be", std::string("\xFE\xFF\0#\0t\0:\x30\x42\0\r\0\n\0z", 16),
                     {"#t:\xE3\x81\x82", "z"}},
        EncodingCase{"ShiftJis", "#t:\x82\xA0\x87\x40;\r\n#u:\x83\x65\x83\x58\x83\x67;\r\n",
                     {"#t:\xE3\x81\x82\xE2\x91\xA0;", "#u:\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88;"}},
        EncodingCase{"ShiftJisInvalidByteBecomesQuestionMark", "a\x82\xFF\x82\xA0\n", {"a??\xE3\x81\x82"}}),
    test_support::CaseName());

// The limit counts bytes after conversion: 85 * 3 = 255 bytes fill the first line, and the
// remaining 15 characters make 45 bytes.
TEST(TextFile, ShiftJisLimitCountsUtf8Bytes) {
  TempFolder dir;
  // 100 hiragana "あ": 200 bytes in Shift-JIS, 300 in UTF-8: 85 characters fit in 255 bytes.
  std::string sjis;
  for (int i = 0; i < 100; ++i) sjis += "\x82\xA0";
  Lines lines = ReadAll(dir.Write("f.txt", sjis + "\r\n"));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].size(), 255u);
  EXPECT_EQ(lines[1].size(), 45u);
}

// Handle rules: a failed open gives 0, and the end test and the read give -1 for any handle that
// is not open. A failed read leaves an emptied buffer, and closing an unknown or already closed
// handle does nothing.
TEST(TextFile, HandleRules) {
  TempFolder dir;
  char buffer[256] = "junk";
  EXPECT_EQ(OpenTextFile(dir.path() + "/missing.txt"), 0);
  EXPECT_EQ(OpenTextFile(dir.path()), 0) << "a folder does not open as a file";
  EXPECT_EQ(TextFileAtEnd(0), -1);
  EXPECT_EQ(TextFileAtEnd(12345), -1);
  EXPECT_EQ(ReadTextLine(0, buffer), -1);
  EXPECT_STREQ(buffer, "");
  CloseTextFile(0);
  CloseTextFile(-7);

  // Two open files get distinct handles and are read independently of each other, in whatever
  // order.
  int a = OpenTextFile(dir.Write("a.txt", "one\n"));
  int b = OpenTextFile(dir.Write("b.txt", "two\n"));
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  EXPECT_NE(a, b);
  ReadTextLine(b, buffer);
  EXPECT_STREQ(buffer, "two");
  ReadTextLine(a, buffer);
  EXPECT_STREQ(buffer, "one");
  // After the only line has been read, the end test gives 1.
  EXPECT_EQ(TextFileAtEnd(a), 1);
  CloseTextFile(a);
  EXPECT_EQ(TextFileAtEnd(a), -1) << "a closed handle is not an open file";
  CloseTextFile(a);  // closing twice does nothing
  CloseTextFile(b);
}

// A read at the end still returns 0, and it gives an empty line.
TEST(TextFile, ReadingPastTheEndGivesEmptyLines) {
  TempFolder dir;
  int file = OpenTextFile(dir.Write("a.txt", "x"));
  char buffer[256];
  ReadTextLine(file, buffer);
  EXPECT_EQ(TextFileAtEnd(file), 1);
  EXPECT_EQ(ReadTextLine(file, buffer), 0);
  EXPECT_STREQ(buffer, "");
  CloseTextFile(file);
}

}  // namespace
