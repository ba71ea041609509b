// Line syntax, number conversions and the reading of lines from pattern files.
#include <cfloat>
#include <climits>

#include "pattern_test_support.h"

namespace {

struct SplitCase {
  std::string line;
  std::string key;
  std::string value;
};

class SplitPatternLineTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitPatternLineTest, SplitsKeyAndValue) {
  PatternLine split = SplitPatternLine(GetParam().line);
  EXPECT_EQ(split.key, GetParam().key);
  EXPECT_EQ(split.value, GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Lines, SplitPatternLineTest, ::testing::Values(
    SplitCase{"#title:Some Song;x", "title", "Some Song"},
    SplitCase{"title:Some Song;x", "itle", "Some Song"},  // the first character is never the key's
    SplitCase{"# title:x;", " title", "x"},
    SplitCase{"#title:a:b;", "title", "a:b"},
    SplitCase{"#title:abc", "title", "abc"},
    SplitCase{"#title:;", "title", ""},
    SplitCase{"#title:", "title", ""},
    SplitCase{"#bpm", "bpm", "#bpm"},          // no ":": the key is the rest, the value the line
    SplitCase{"#bpm;5", "bpm;5", "#bpm"},
    SplitCase{":title:x;", "title:x;", "title:x"},  // ":" first: key is everything after it
    SplitCase{"#a;b:c", "a;b", "c"},           // ";" before ":": the value runs to the end
    SplitCase{"#", "", "#"},
    SplitCase{"#:", "", ""}));

struct IntCase {
  std::string text;
  int value;
};

class TextToIntTest : public ::testing::TestWithParam<IntCase> {};

TEST_P(TextToIntTest, Converts) { EXPECT_EQ(TextToInt(GetParam().text), GetParam().value); }

INSTANTIATE_TEST_SUITE_P(Texts, TextToIntTest, ::testing::Values(
    IntCase{"12abc", 12}, IntCase{"abc", 0}, IntCase{"", 0}, IntCase{"  -7", -7}, IntCase{"+3", 3},
    IntCase{"- 3", 0}, IntCase{"1.9", 1}, IntCase{"\t42 ", 42}, IntCase{"99999999999999999999", INT_MAX},
    IntCase{"-99999999999999999999", INT_MIN}, IntCase{"2147483647", INT_MAX}, IntCase{"-2147483648", INT_MIN}));

struct DoubleCase {
  std::string text;
  double value;
};

class TextToDoubleTest : public ::testing::TestWithParam<DoubleCase> {};

TEST_P(TextToDoubleTest, Converts) { EXPECT_DOUBLE_EQ(TextToDouble(GetParam().text), GetParam().value); }

INSTANTIATE_TEST_SUITE_P(Texts, TextToDoubleTest, ::testing::Values(
    DoubleCase{"-0.25", -0.25}, DoubleCase{"abc", 0.0}, DoubleCase{"", 0.0}, DoubleCase{" 150", 150.0},
    DoubleCase{"+2.5x", 2.5}, DoubleCase{"5.", 5.0}, DoubleCase{".5", 0.5}, DoubleCase{".", 0.0},
    DoubleCase{"1e3", 1000.0}, DoubleCase{"1e", 1.0}, DoubleCase{"1e+", 1.0}, DoubleCase{"2E-1", 0.2},
    DoubleCase{"7=2", 7.0}, DoubleCase{"inf", 0.0}, DoubleCase{"nan", 0.0}, DoubleCase{"0x10", 0.0},
    DoubleCase{"1e999", DBL_MAX}, DoubleCase{"-1e999", -DBL_MAX}, DoubleCase{"1e-999", 0.0},
    DoubleCase{"0.0000e99999", 0.0}, DoubleCase{"180:0001", 180.0}));

// Lines read from a file through the full load.
using PatternLineReadTest = PatternFolderTest;

TEST_F(PatternLineReadTest, AppliesKeysExactlyAsWritten) {
  WritePattern("a.ckl", {"#title:Some Song;x", "#TITLE:x;", "# title:y;", "#artist:a:b;", "#genre:abc",
                         "#pattern:;", "#level:12abc;", "#offset:-0.25;", "#bgaoffset:1.5;", "#creator:Me;",
                         "#measure:2;", "#major:3;", "", "#unknown:1;"});
  LoadPattern("a.ckl");
  EXPECT_EQ(PlayHeader.title, "Some Song");
  EXPECT_EQ(PlayHeader.artist, "a:b");
  EXPECT_EQ(PlayHeader.genre, "abc");
  EXPECT_EQ(PlayHeader.pattern, "");
  EXPECT_EQ(PlayHeader.level, 12);
  EXPECT_EQ(PlayHeader.offset, -0.25);
  EXPECT_EQ(PlayHeader.bgaOffset, 1.5);
  EXPECT_EQ(PlayHeader.creator, "Me");
  EXPECT_EQ(PlayHeader.measureScale, 3.0);  // "major" after "measure": the later line wins
}

TEST_F(PatternLineReadTest, LineWithoutColonAppliesTheWholeLineAsValue) {
  WritePattern("a.ckl", {"#bpm:150;", "#bpm"});
  LoadPattern("a.ckl");
  EXPECT_EQ(PlayHeader.bpm, 0.0);
  EXPECT_EQ(BpmTable[0].bpm, 0.0);
}

TEST_F(PatternLineReadTest, ReadsFilesWithBareLineFeedsLineByLine) {
  WriteFile("patterns/a.ckl", "#title:LF;\n#level:7;\n#bpm:150;\n#p:001:1:1---1---;\n");
  LoadPattern("a.ckl");
  EXPECT_EQ(PlayHeader.title, "LF");
  EXPECT_EQ(PlayHeader.level, 7);
  EXPECT_EQ(PlayHeader.bpm, 150.0);
  EXPECT_EQ(NoteCount(), 2);
}

TEST_F(PatternLineReadTest, KeepsALoneCarriageReturnInTheLine) {
  WriteFile("patterns/a.ckl", "#title:a\rb;\r\n#artist:c\r\n");
  LoadPattern("a.ckl");
  EXPECT_EQ(PlayHeader.title, "a\rb");
  EXPECT_EQ(PlayHeader.artist, "c");
}

TEST_F(PatternLineReadTest, SplitsALongLineAt255Bytes) {
  // 300 bytes: the first 255 form one line, the remaining 45 a line whose first byte is lost.
  std::string title = "#title:" + std::string(248, 'a');
  std::string rest = "x" + std::string("artist:tail;") + std::string(32, 'b');
  ASSERT_EQ((title + rest).size(), 300u);
  WritePattern("a.ckl", {title + rest});
  LoadPattern("a.ckl");
  EXPECT_EQ(PlayHeader.title, std::string(248, 'a'));
  EXPECT_EQ(PlayHeader.artist, "tail");
}

TEST_F(PatternLineReadTest, ReadsUtf8WithByteOrderMarkAndShiftJis) {
  WriteFile("patterns/bom.ckl", "\xEF\xBB\xBF#title:\xE6\x9B\xB2;\r\n");
  LoadPattern("bom.ckl");
  EXPECT_EQ(PlayHeader.title, "\xE6\x9B\xB2");
  WriteFile("patterns/sjis.ckl", "#title:\x8B\xC8;\r\n");  // the same character in Shift-JIS
  LoadPattern("sjis.ckl");
  EXPECT_EQ(PlayHeader.title, "\xE6\x9B\xB2");
}

TEST_F(PatternLineReadTest, ZeroByteEndsTheLine) {
  const char bytes[] = "#title:ab\0#level:5;\r\n";
  WriteFile("patterns/a.ckl", std::string(bytes, sizeof bytes - 1));
  LoadPattern("a.ckl");
  EXPECT_EQ(PlayHeader.title, "ab");
  EXPECT_EQ(PlayHeader.level, 5);  // the rest of the line comes as a line of its own
}

TEST_F(PatternLineReadTest, MissingFileReadsAsEmpty) {
  LoadPattern("missing.ckl");
  EXPECT_EQ(NoteCount(), 0);
  EXPECT_EQ(PlayHeader.bpm, -1.0);
  EXPECT_EQ(PlayHeader.totalCombo, 0);
  EXPECT_EQ(PlayHeader.theoreticalScore, 0);
  LoadPattern("");  // "./patterns/" is a folder: nothing to read either
  EXPECT_EQ(NoteCount(), 0);
}

}  // namespace
