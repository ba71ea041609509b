// Line syntax, number conversions and the reading of lines from pattern files.
#include <cfloat>
#include <climits>

#include "pattern_test_support.h"
#include "tests/support/case_name.h"

namespace {

// A line and the key and value it should split into.
struct SplitCase {
  const char* name;
  std::string line;
  std::string key;
  std::string value;
};

class SplitPatternLineTest : public ::testing::TestWithParam<SplitCase> {};

// The cases show the rule. The first byte is always skipped, whatever it is. The key runs to the
// first colon, and the value runs from just after that colon up to the next semicolon, or to the
// end. Without a colon the key is everything after the first byte and the value starts at byte 0:
// "#bpm;5" gives "bpm;5" and "#bpm".
TEST_P(SplitPatternLineTest, SplitsKeyAndValue) {
  PatternLine split = SplitPatternLine(GetParam().line);
  EXPECT_EQ(split.key, GetParam().key);
  EXPECT_EQ(split.value, GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Lines, SplitPatternLineTest, ::testing::Values(
    SplitCase{"Plain", "#title:Some Song;x", "title", "Some Song"},
    SplitCase{"FirstCharacterIsNotPartOfTheKey", "title:Some Song;x", "itle", "Some Song"},
    SplitCase{"SpaceStaysInTheKey", "# title:x;", " title", "x"},
    SplitCase{"ValueKeepsLaterColons", "#title:a:b;", "title", "a:b"},
    SplitCase{"NoSemicolonValueRunsToTheEnd", "#title:abc", "title", "abc"},
    SplitCase{"EmptyValue", "#title:;", "title", ""},
    SplitCase{"NothingAfterTheColon", "#title:", "title", ""},
    // No ":": the key is the rest, the value the line.
    SplitCase{"NoColon", "#bpm", "bpm", "#bpm"},
    SplitCase{"NoColonWithSemicolon", "#bpm;5", "bpm;5", "#bpm"},
    SplitCase{"ColonFirstKeyIsAllAfterIt", ":title:x;", "title:x;", "title:x"},
    SplitCase{"SemicolonBeforeColonValueRunsToTheEnd", "#a;b:c", "a;b", "c"},
    SplitCase{"HashOnly", "#", "", "#"},
    SplitCase{"HashAndColonOnly", "#:", "", ""}),
    test_support::CaseName());

// A text and the int it should convert to.
struct IntCase {
  const char* name;
  std::string text;
  int value;
};

class TextToIntTest : public ::testing::TestWithParam<IntCase> {};

// Leading spaces and tabs are skipped, one sign is read, then digits up to the first non-digit. "-
// 3" gives 0 because a space follows the sign. Values beyond the int range saturate: twenty nines
// give INT_MAX.
TEST_P(TextToIntTest, Converts) { EXPECT_EQ(TextToInt(GetParam().text), GetParam().value); }

INSTANTIATE_TEST_SUITE_P(Texts, TextToIntTest, ::testing::Values(
    IntCase{"StopsAtLetters", "12abc", 12}, IntCase{"NoDigits", "abc", 0}, IntCase{"Empty", "", 0},
    IntCase{"LeadingSpacesAndMinus", "  -7", -7}, IntCase{"PlusSign", "+3", 3},
    IntCase{"SpaceAfterSign", "- 3", 0}, IntCase{"StopsAtThePoint", "1.9", 1},
    IntCase{"TabAndTrailingSpace", "\t42 ", 42}, IntCase{"HugeSaturates", "99999999999999999999", INT_MAX},
    IntCase{"HugeNegativeSaturates", "-99999999999999999999", INT_MIN},
    IntCase{"Largest", "2147483647", INT_MAX}, IntCase{"Smallest", "-2147483648", INT_MIN}),
    test_support::CaseName());

// A text and the double it should convert to.
struct DoubleCase {
  const char* name;
  std::string text;
  double value;
};

class TextToDoubleTest : public ::testing::TestWithParam<DoubleCase> {};

// Only decimal notation counts. "inf", "nan" and "0x10" give 0, the hex case stopping at the x. An
// "e" with no digits after it is dropped, so "1e" and "1e+" give 1. Overflow saturates at plus or
// minus DBL_MAX rather than infinity, and underflow gives 0.
TEST_P(TextToDoubleTest, Converts) { EXPECT_DOUBLE_EQ(TextToDouble(GetParam().text), GetParam().value); }

INSTANTIATE_TEST_SUITE_P(Texts, TextToDoubleTest, ::testing::Values(
    DoubleCase{"NegativeFraction", "-0.25", -0.25}, DoubleCase{"NoDigits", "abc", 0.0},
    DoubleCase{"Empty", "", 0.0}, DoubleCase{"LeadingSpace", " 150", 150.0},
    DoubleCase{"PlusSignStopsAtLetters", "+2.5x", 2.5}, DoubleCase{"TrailingPoint", "5.", 5.0},
    DoubleCase{"LeadingPoint", ".5", 0.5}, DoubleCase{"PointOnly", ".", 0.0},
    DoubleCase{"Exponent", "1e3", 1000.0}, DoubleCase{"ExponentWithoutDigits", "1e", 1.0},
    DoubleCase{"ExponentSignWithoutDigits", "1e+", 1.0}, DoubleCase{"CapitalNegativeExponent", "2E-1", 0.2},
    DoubleCase{"StopsAtEquals", "7=2", 7.0}, DoubleCase{"InfinityIsNoNumber", "inf", 0.0},
    DoubleCase{"NanIsNoNumber", "nan", 0.0}, DoubleCase{"HexStopsAtX", "0x10", 0.0},
    DoubleCase{"OverflowSaturates", "1e999", DBL_MAX},
    DoubleCase{"NegativeOverflowSaturates", "-1e999", -DBL_MAX},
    DoubleCase{"UnderflowIsZero", "1e-999", 0.0}, DoubleCase{"ZeroWithHugeExponent", "0.0000e99999", 0.0},
    DoubleCase{"StopsAtColon", "180:0001", 180.0}),
    test_support::CaseName());

// Lines read from a file through the full load.
using PatternLineReadTest = PatternFolderTest;

// Keys match exactly as written. "#TITLE" and "# title" are ignored, as are the empty line and the
// unknown key. Values go through the same split and conversions as above: "12abc" gives 12, "a:b"
// keeps its colon, and "abc" needs no semicolon.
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

// "#bpm" has no colon, so its value is "#bpm". That converts to 0, which replaces the earlier 150
// both in the header and in the first tempo entry.
TEST_F(PatternLineReadTest, LineWithoutColonAppliesTheWholeLineAsValue) {
  WritePattern("a.ckl", {"#bpm:150;", "#bpm"});
  LoadPattern("a.ckl");
  EXPECT_EQ(PlayHeader.bpm, 0.0);
  EXPECT_EQ(BpmTable[0].bpm, 0.0);
}

// Lines ending in a bare line feed are split just like CR LF lines. The note line "1---1---" gives
// two notes.
TEST_F(PatternLineReadTest, ReadsFilesWithBareLineFeedsLineByLine) {
  WriteFile("patterns/a.ckl", "#title:LF;\n#level:7;\n#bpm:150;\n#p:001:1:1---1---;\n");
  LoadPattern("a.ckl");
  EXPECT_EQ(PlayHeader.title, "LF");
  EXPECT_EQ(PlayHeader.level, 7);
  EXPECT_EQ(PlayHeader.bpm, 150.0);
  EXPECT_EQ(NoteCount(), 2);
}

// Only a carriage return directly before the line feed is removed. The one inside the title stays.
TEST_F(PatternLineReadTest, KeepsALoneCarriageReturnInTheLine) {
  WriteFile("patterns/a.ckl", "#title:a\rb;\r\n#artist:c\r\n");
  LoadPattern("a.ckl");
  EXPECT_EQ(PlayHeader.title, "a\rb");
  EXPECT_EQ(PlayHeader.artist, "c");
}

// "#title:" (7 bytes) plus 248 "a"s fills the 255-byte line. The leftover 45 bytes start with "x",
// which is skipped as the first byte of a line, so "artist:tail;" still parses.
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

// The byte order mark is dropped. The Shift-JIS file is converted, so both files give the same
// UTF-8 title.
TEST_F(PatternLineReadTest, ReadsUtf8WithByteOrderMarkAndShiftJis) {
  WriteFile("patterns/bom.ckl", "\xEF\xBB\xBF#title:\xE6\x9B\xB2;\r\n");
  LoadPattern("bom.ckl");
  EXPECT_EQ(PlayHeader.title, "\xE6\x9B\xB2");
  WriteFile("patterns/sjis.ckl", "#title:\x8B\xC8;\r\n");  // the same character in Shift-JIS
  LoadPattern("sjis.ckl");
  EXPECT_EQ(PlayHeader.title, "\xE6\x9B\xB2");
}

// The zero byte cuts the title at "ab", and "#level:5;" after it is read as a new line.
TEST_F(PatternLineReadTest, ZeroByteEndsTheLine) {
  const char bytes[] = "#title:ab\0#level:5;\r\n";
  WriteFile("patterns/a.ckl", std::string(bytes, sizeof bytes - 1));
  LoadPattern("a.ckl");
  EXPECT_EQ(PlayHeader.title, "ab");
  EXPECT_EQ(PlayHeader.level, 5);  // the rest of the line comes as a line of its own
}

// A file that cannot be read leaves the reset state: no notes, bpm -1, and zero combo and score.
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
