// Reading pattern files, the pattern list and the chart statistics.
#pragma once
#include <string>
#include <string_view>

#include "platform/files.h"

// Full load of "./patterns/" + name for play, media included; returns the seconds it took.
double LoadPattern(std::string name);
// Reads "./patterns/" + name again without touching music, movie, background or header image.
void ReloadPatternWithoutMedia(std::string name);
// Reads the select-screen header of "./patterns/" + name into SelectHeader and the preview.
void ReadPatternHeader(std::string name);
// Lists "./patterns/*.ckl" into PatternFileNames and prepares SelectHeader (and HeaderCache).
void BuildPatternList();
// Announces to the picture prefetch the loads of the list's first preview that BuildPatternList
// makes in the direct mode; nothing in the cached mode, where BuildPatternList announces its own.
void PrefetchFirstListPreview();
// Releases the previews the HeaderCache entries own (never NullImage's, never twice).
void ReleaseCachedPreviews();
// Total combo and theoretical score of the loaded chart.
void ComputeComboAndMaxScore();
// timeMs and scrollTick of every tempo change.
void ComputeTempoTimes();

// Integer value of a text: leading white space, an optional sign, then decimal digits up to the
// first other character; 0 without digits. Saturates at the int range instead of overflowing.
int TextToInt(std::string_view text);
// Real value of a text: leading white space, then the longest leading decimal number (sign,
// digits, decimal point, exponent); 0.0 without one. Always finite: "inf", "nan" and hex forms
// are not numbers here, and a number beyond the double range gives the largest double of its sign.
double TextToDouble(std::string_view text);

// Key and value of one pattern line, as views into the line.
struct PatternLine {
  std::string_view key;
  std::string_view value;
};

// Splits a line: the key runs from position 1 up to the first ":" (the whole line after position 0
// when there is no ":" or it stands at 0); the value from after that ":" up to the first ";" (to the
// end when there is no ";" or it stands before the ":"). Without ":" the value is the line from
// position 0 up to the first ";".
PatternLine SplitPatternLine(std::string_view line);

// One pattern file read line by line; closed when it goes out of scope.
struct PatternFileReader {
  explicit PatternFileReader(const std::string& name);  // opens "./patterns/" + name
  ~PatternFileReader();
  PatternFileReader(const PatternFileReader&) = delete;
  PatternFileReader& operator=(const PatternFileReader&) = delete;

  int file = 0;
  char buffer[TextLineMax + 1] = {};
};

// The next non-empty line of the file, split; false at the end (and at once for a file that did
// not open). The views stay valid until the next call.
bool ReadPatternLine(PatternFileReader& reader, PatternLine& line);

// Which keys ApplyPatternKey handles: all of them (full load), or all but the four media keys.
enum class PatternKeySet { WithMedia, WithoutMedia };

// The key a line was handled as; None for a key that is not in the set.
enum class PatternKey {
  None, Title, Artist, Genre, Pattern, Creator, Measure, Major, Level, Offset, BgaOffset, Bpm,
  TempoLine, NoteLine, Background, Header, Bga, Bgm
};

// Applies one line's key and value to PlayHeader, NoteTable, BpmTable and, with media, to the media
// records. A note or tempo line that finds its table full is dropped; nothing is written outside.
// noteCursor, when given, is where the search for free note records starts and is moved past each
// stored note; every record before it must be in use (a reader starts it at 0 after the reset).
PatternKey ApplyPatternKey(std::string_view key, std::string_view value, PatternKeySet keys,
                           int* noteCursor = nullptr);
