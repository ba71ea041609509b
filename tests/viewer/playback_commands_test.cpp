// The play commands: play and stop, play from a measure, the music and movie starts, reloads.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "pattern/records.h"
#include "platform/movie.h"
#include "platform/recording.h"
#include "viewer/config.h"
#include "viewer/effects.h"
#include "viewer/notice.h"
#include "tests/viewer/playback_world.h"
#include "viewer/playback.h"

namespace {

constexpr int Music = 41;

void SetNote(int i, const char* kind, int tick) {
  NoteTable[i] = NoteRecord{.lane = 1, .measure = tick / 1440 + 1, .kind = kind, .tick = tick};
}

// Calls of one platform function, as their argument lists.
std::vector<std::vector<long long>> ArgsOf(const std::string& op) {
  std::vector<std::vector<long long>> out;
  for (const RecordedCall& call : RecordedCallsOf(op)) out.push_back(call.args);
  return out;
}

using Args = std::vector<std::vector<long long>>;

// A stopped viewer with an empty chart at 120 BPM, measureScale 1, offset 0, no movie, clock at 0.
class PlayCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetPlaybackWorld();
    ResetNotice();
    BgmSound = Music;
  }
  void TearDown() override { Playing = 0; }

  // A pattern with a movie; the movie graph is live so its state can be scripted.
  int OpenMovie(double bgaOffset) {
    BgaGraph.handle = OpenMovieGraph(std::string(CORVANA_SOURCE_DIR) + "/CMakeLists.txt");
    PlayHeader.hasBga = 1;
    PlayHeader.bgaOffset = bgaOffset;
    return BgaGraph.handle;
  }

  // Dirties what the play keys reset, as a play in progress leaves it.
  static void DirtyPlayState() {
    ComboCount = 57;
    ComboPopupTimer = 30;
    HandclapIndex = 2;
    FlashSlotIndex = 9;
    PlayHeader.bpm = 240.0;
    BpmChangeIndex = 3;
    for (FlashSlot& slot : FlashSlots) slot.active = 1;
    UpperLongLanes[2].active = 1;
    LowerLongLanes[0].active = 1;
    DragSlots[1].active = 1;
    SetNote(0, "1", 0);
    NoteTable[0].clapped = NoteTable[0].judged = 1;
    NoteTable[0].visible = 0;
  }

  static void ExpectClockReset(int now) {
    EXPECT_EQ(ScrollPos, -99999);
    EXPECT_DOUBLE_EQ(StartTime, now + 3000.0);
    EXPECT_EQ(BpmChangeIndex, 0);
    EXPECT_DOUBLE_EQ(PlayHeader.bpm, 120.0);
    EXPECT_EQ(ComboCount, 0);
    EXPECT_EQ(ComboPopupTimer, 0);
    EXPECT_EQ(HandclapIndex, 0);
    EXPECT_EQ(FlashSlotIndex, 0);
    for (const FlashSlot& slot : FlashSlots) EXPECT_EQ(slot.active, 0);
    EXPECT_EQ(UpperLongLanes[2].active, 0);
    EXPECT_EQ(LowerLongLanes[0].active, 0);
    EXPECT_EQ(DragSlots[1].active, 0);
    EXPECT_EQ(NoteTable[0].clapped, 0);
    EXPECT_EQ(NoteTable[0].judged, 0);
    EXPECT_EQ(NoteTable[0].visible, 1);
  }
};

TEST_F(PlayCommandTest, SpaceBarPlaysFromTheTopAndResetsTheClock) {
  SetFakeMilliseconds(20000);
  MusicStartSample = 352800;  // left by an earlier play from a measure
  DirtyPlayState();
  TogglePlay();
  EXPECT_EQ(Playing, 1);
  EXPECT_EQ(MusicStartSample, 0);
  ExpectClockReset(20000);
  EXPECT_TRUE(RecordedCallsOf("PlaySoundHandle").empty());  // the music waits for its time
}

TEST_F(PlayCommandTest, StoppingPressStopsAndResetsTheClock) {
  for (bool withCtrl : {false, true}) {
    SCOPED_TRACE(withCtrl);
    SetUp();
    SetFakeMilliseconds(50000);
    TogglePlay();
    MusicStarted = 1;
    MovieStarted = 1;  // no movie: the stop leaves it alone
    DirtyPlayState();
    SelectedMeasure = 7;
    ClearRecordedCalls();
    withCtrl ? PlayFromMeasure() : TogglePlay();
    EXPECT_EQ(Playing, 0);
    EXPECT_EQ(MusicStarted, 0);
    EXPECT_EQ(MovieStarted, 1);
    EXPECT_EQ(ArgsOf("StopSoundHandle"), (Args{{Music}}));
    EXPECT_TRUE(RecordedCallsOf("PauseMovie").empty());
    EXPECT_TRUE(NoticeText.empty());
    ExpectClockReset(50000);
  }
}

TEST_F(PlayCommandTest, StopWithAMoviePausesIt) {
  int movie = OpenMovie(0.0);
  TogglePlay();
  MovieStarted = 1;
  ClearRecordedCalls();
  TogglePlay();
  EXPECT_EQ(MovieStarted, 0);
  EXPECT_EQ(ArgsOf("PauseMovie"), (Args{{movie}}));
}

TEST_F(PlayCommandTest, CtrlSpaceAtMeasureOneOrLessPlaysFromTheTopWithoutNotice) {
  for (int m : {1, 0, -3}) {
    SCOPED_TRACE(m);
    SetUp();
    SelectedMeasure = m;
    MusicStartSample = 99;
    PlayFromMeasure();
    EXPECT_EQ(Playing, 1);
    EXPECT_EQ(MusicStartSample, 0);
    EXPECT_DOUBLE_EQ(StartTime, 3000.0);
    EXPECT_TRUE(NoticeText.empty());
  }
}

// 120 BPM, measureScale 1, offset 0: measure 5 lies 8 s after chart time zero.
TEST_F(PlayCommandTest, PlayFromMeasureFive) {
  SetNote(0, "1", 0);
  SetNote(1, "1", 5760);  // first grid step of measure 5: done before play
  SetNote(2, "1", 5761);
  SetNote(3, "3", 100);
  SetFakeMilliseconds(50000);
  SelectedMeasure = 5;
  PlayFromMeasure();

  EXPECT_EQ(Playing, 1);
  EXPECT_DOUBLE_EQ(StartTime, 42000.0);
  EXPECT_EQ(MusicStartSample, 352800);
  EXPECT_EQ(BpmChangeIndex, 0);
  EXPECT_EQ(ScrollPos, -99999);
  EXPECT_EQ(NoteTable[0].judged, 1);
  EXPECT_EQ(NoteTable[1].clapped, 1);
  EXPECT_EQ(NoteTable[1].judged, 1);
  EXPECT_EQ(NoteTable[2].clapped, 0);
  EXPECT_EQ(NoteTable[2].judged, 0);
  EXPECT_EQ(NoticeText, "Play from Measure '5' / 5760 / 100");  // the last marked record, in table order
  EXPECT_EQ(NoticeExpiry, 53000);

  AdvanceFakeMilliseconds(16);
  UpdatePlaybackClock();
  EXPECT_NEAR(ScrollPos, 5760, 15);
  EXPECT_EQ(MeasureNow, 5);

  // Due at once: the music is positioned (the recording backend's music runs at 44100) and played.
  ClearRecordedCalls();
  StartMusicWhenDue();
  EXPECT_EQ(MusicStarted, 1);
  EXPECT_EQ(ArgsOf("SetSoundPosition"), (Args{{Music, 352800}}));
  EXPECT_EQ(ArgsOf("PlaySoundHandle"), (Args{{Music, 0}}));
}

TEST_F(PlayCommandTest, PlayFromAMeasureWithNoNoteBeforeItNamesTheFirstNote) {
  SetNote(0, "1", 20000);
  SetNote(1, "1", 30000);
  SelectedMeasure = 3;
  PlayFromMeasure();
  EXPECT_EQ(NoticeText, "Play from Measure '3' / 2880 / 20000");
  EXPECT_EQ(NoteTable[0].judged, 0);
}

// Records 120 at 0, 240 at measure 5 (8000 ms, 5760), 60 two beats into measure 9 (12500 ms, 12240).
class PlayFromTempoChangeTest : public PlayCommandTest {
 protected:
  void SetUp() override {
    PlayCommandTest::SetUp();
    SetTempo(1, 240.0, 5.0, 8000.0, 5760.0);
    BpmTable[2] = BpmChange{60.0, 9.0, 5.0, 3.0, 12500.0, 12240.0};
    SetFakeMilliseconds(100000);
  }
};

TEST_F(PlayFromTempoChangeTest, MeasureWithAChangeInsideItStartsAtTheTempoBefore) {
  SelectedMeasure = 9;  // 11520: the 60 BPM change lies two beats later
  PlayFromMeasure();
  EXPECT_EQ(BpmChangeIndex, 1);
  EXPECT_DOUBLE_EQ(StartTime, 100000.0 - 12000.0);
  EXPECT_EQ(MusicStartSample, 12 * 44100);
  UpdatePlaybackClock();
  EXPECT_EQ(ScrollPos, 11520);
  EXPECT_EQ(MeasureNow, 9);
  EXPECT_DOUBLE_EQ(PlayHeader.bpm, 240.0);  // the tempo in force, for the status line

  SetFakeMilliseconds(100000 + 500);  // two beats at 240
  UpdatePlaybackClock();
  EXPECT_EQ(ScrollPos, 12240);
  EXPECT_EQ(BpmChangeIndex, 2);
  EXPECT_DOUBLE_EQ(PlayHeader.bpm, 60.0);
}

// The change lies inside measure 9; play from measure 10 starts on measure 10's first tick,
// 2 s after the change at 60 BPM, not two beats into it.
TEST_F(PlayFromTempoChangeTest, MeasureAfterAChangeInsideItsMeasureStartsOnItsFirstTick) {
  SetNote(0, "1", 12960);
  SetNote(1, "1", 12961);
  SelectedMeasure = 10;
  PlayFromMeasure();
  EXPECT_EQ(BpmChangeIndex, 2);
  EXPECT_DOUBLE_EQ(StartTime, 100000.0 - 14500.0);
  EXPECT_EQ(MusicStartSample, 639450);
  UpdatePlaybackClock();
  EXPECT_EQ(ScrollPos, 12960);
  EXPECT_EQ(MeasureNow, 10);
  EXPECT_EQ(NoteTable[0].judged, 1);
  EXPECT_EQ(NoteTable[1].judged, 0);
}

TEST_F(PlayCommandTest, PlayFromMeasureClampsItsTempoRecord) {
  // Every record lies at or before the measure: the last one, 255, is in force.
  for (int k = 0; k < MaxBpmChanges; ++k) SetTempo(k, 120.0, k + 1.0, k * 2000.0, k * 1440.0);
  SelectedMeasure = 300;
  PlayFromMeasure();
  EXPECT_EQ(BpmChangeIndex, 255);
  EXPECT_DOUBLE_EQ(StartTime, -(299 * 2000.0));
  TogglePlay();

  // Record 0 lies after the measure: record 0 is used all the same.
  SetTempo(0, 120.0, 1.0, 0.0, 9000.0);
  BpmTable[1].bpm = -1.0;
  SelectedMeasure = 2;
  PlayFromMeasure();
  EXPECT_EQ(BpmChangeIndex, 0);
  UpdatePlaybackClock();
  EXPECT_EQ(ScrollPos, 1440);
}

TEST_F(PlayCommandTest, PlayFromMeasureWithoutATempoStandsAtTheChartStart) {
  BpmTable[0].bpm = -1.0;
  PlayHeader.bpm = -1.0;
  SetFakeMilliseconds(7000);
  SelectedMeasure = 5;
  PlayFromMeasure();
  EXPECT_DOUBLE_EQ(StartTime, 7000.0);
  EXPECT_EQ(MusicStartSample, 0);
  EXPECT_DOUBLE_EQ(PlayHeader.bpm, -1.0);
  UpdatePlaybackClock();
  EXPECT_EQ(ScrollPos, 0);
}

TEST_F(PlayCommandTest, MusicWaitsForItsTimeAndStartsOnce) {
  TogglePlay();
  SetFakeMilliseconds(2999);
  StartMusicWhenDue();
  EXPECT_EQ(MusicStarted, 0);
  EXPECT_TRUE(RecordedCallsOf("PlaySoundHandle").empty());
  SetFakeMilliseconds(3000);
  StartMusicWhenDue();
  StartMusicWhenDue();
  EXPECT_EQ(MusicStarted, 1);
  EXPECT_TRUE(RecordedCallsOf("SetSoundPosition").empty());
  EXPECT_EQ(ArgsOf("PlaySoundHandle"), (Args{{Music, 1}}));
}

TEST_F(PlayCommandTest, MusicNeverStartsWhileStopped) {
  SetFakeMilliseconds(100000);
  StartMusicWhenDue();
  EXPECT_EQ(MusicStarted, 0);
  EXPECT_TRUE(RecordedCalls().empty());
}

// The select screen shown 1 s after the press and the viewer again 10 s after it: the viewer
// screen's first frame starts the music from its top, late.
TEST_F(PlayCommandTest, SelectScreenHoldsBackTheMusicStart) {
  TogglePlay();
  for (int ms = 16; ms < 10000; ms += 16) {
    SetFakeMilliseconds(ms);
    UpdatePlaybackClock();  // the clock runs on; StartMusicWhenDue is not called off the viewer
    if (ms < 1000) StartMusicWhenDue();
  }
  EXPECT_EQ(MusicStarted, 0);
  EXPECT_TRUE(RecordedCallsOf("PlaySoundHandle").empty());
  SetFakeMilliseconds(10000);
  StartMusicWhenDue();
  EXPECT_EQ(ArgsOf("PlaySoundHandle"), (Args{{Music, 1}}));
}

// A negative offset beyond the measure's time: the music's top is still ahead at the press,
// and it plays from the top when its time comes.
TEST_F(PlayCommandTest, NegativeStartSamplePlaysFromTheTopWhenDue) {
  PlayHeader.offset = -10.0;
  SetFakeMilliseconds(50000);
  SelectedMeasure = 5;
  PlayFromMeasure();
  EXPECT_DOUBLE_EQ(StartTime, 52000.0);
  EXPECT_EQ(MusicStartSample, -88200);
  StartMusicWhenDue();
  EXPECT_EQ(MusicStarted, 0);
  SetFakeMilliseconds(52000);
  StartMusicWhenDue();
  EXPECT_TRUE(RecordedCallsOf("SetSoundPosition").empty());
  EXPECT_EQ(ArgsOf("PlaySoundHandle"), (Args{{Music, 1}}));
}

// Offset 0.5 s and movie offset 2 s: the movie is due 5.5 s after the press.
TEST_F(PlayCommandTest, MovieStartsAtItsOffsetAndAgainAfterItsEnd) {
  int movie = OpenMovie(2.0);
  PlayHeader.offset = 0.5;
  TogglePlay();
  SetFakeMilliseconds(5499);
  UpdatePlaybackClock();
  EXPECT_EQ(MovieStarted, 0);
  EXPECT_TRUE(RecordedCallsOf("PlayMovie").empty());

  SetFakeMilliseconds(5500);
  UpdatePlaybackClock();
  EXPECT_EQ(MovieStarted, 1);
  EXPECT_EQ(ArgsOf("SeekMovie"), (Args{{movie, 0}}));
  EXPECT_EQ(ArgsOf("PlayMovie"), (Args{{movie}}));

  SetFakeMovieState(movie, 1);  // playing: left alone
  ClearRecordedCalls();
  SetFakeMilliseconds(9000);
  UpdatePlaybackClock();
  EXPECT_TRUE(RecordedCallsOf("PlayMovie").empty());

  // At its end, or paused by the viewer screen's wrap check, it starts again from its top.
  for (bool wrapped : {false, true}) {
    SCOPED_TRACE(wrapped);
    if (wrapped) MovieStarted = 0;
    SetFakeMovieState(movie, 0);
    ClearRecordedCalls();
    AdvanceFakeMilliseconds(16);
    UpdatePlaybackClock();
    EXPECT_EQ(MovieStarted, 1);
    EXPECT_EQ(ArgsOf("SeekMovie"), (Args{{movie, 0}}));
    EXPECT_EQ(ArgsOf("PlayMovie"), (Args{{movie}}));
  }
}

TEST_F(PlayCommandTest, PlayFromMeasureStartsTheMovieWhereTheChartIs) {
  int movie = OpenMovie(1.0);
  SetFakeMilliseconds(50000);
  SelectedMeasure = 5;
  PlayFromMeasure();
  EXPECT_EQ(MovieStarted, 1);
  EXPECT_EQ(ArgsOf("SeekMovie"), (Args{{movie, 7000}}));
  EXPECT_EQ(ArgsOf("PlayMovie"), (Args{{movie}}));

  // A movie due after the measure is left to the clock.
  TogglePlay();
  PlayHeader.bgaOffset = 20.0;
  MovieStarted = 0;
  ClearRecordedCalls();
  PlayFromMeasure();
  EXPECT_EQ(MovieStarted, 0);
  EXPECT_TRUE(RecordedCallsOf("SeekMovie").empty());
  SetFakeMilliseconds(42000 + 20000);
  UpdatePlaybackClock();
  EXPECT_EQ(MovieStarted, 1);
  EXPECT_EQ(ArgsOf("SeekMovie"), (Args{{movie, 0}}));
}

TEST_F(PlayCommandTest, WithoutAMovieNoMovieCallIsMade) {
  TogglePlay();
  for (int ms = 0; ms < 20000; ms += 500) {
    SetFakeMilliseconds(ms);
    UpdatePlaybackClock();
  }
  SelectedMeasure = 4;
  TogglePlay();
  PlayFromMeasure();
  TogglePlay();
  for (const RecordedCall& call : RecordedCalls()) EXPECT_EQ(call.op.find("Movie"), std::string::npos) << call.op;
}

// A reload during play ends it through the pattern reset; the next play key starts the music again.
TEST_F(PlayCommandTest, ReloadDuringPlayStopsTheMusicAndTheNextPlayStartsIt) {
  SetFakeMilliseconds(1000);
  SelectedMeasure = 5;
  PlayFromMeasure();
  StartMusicWhenDue();
  ASSERT_EQ(MusicStarted, 1);
  ClearRecordedCalls();

  ResetPatternData();
  EXPECT_EQ(Playing, 0);
  EXPECT_EQ(MusicStarted, 0);
  EXPECT_EQ(MusicStartSample, 0);
  EXPECT_EQ(ArgsOf("StopSoundHandle"), (Args{{Music}}));

  SetTempo(0, 120.0, 1.0, 0.0, 0.0);  // as the reader leaves it
  PlayHeader.bpm = 120.0;
  BgmSound = Music;
  ClearRecordedCalls();
  TogglePlay();
  EXPECT_EQ(Playing, 1);
  SetFakeMilliseconds(4000);
  StartMusicWhenDue();
  EXPECT_EQ(MusicStarted, 1);
  EXPECT_EQ(ArgsOf("PlaySoundHandle"), (Args{{Music, 1}}));
}

TEST_F(PlayCommandTest, NotePlayStateResetPresetsEndsAndKeepsEffectCounters) {
  const char* kinds[] = {"1", "2", "3", "X", "x", "s", "g", "G", "6", "R", "S", "-"};
  int i = 0;
  for (const char* kind : kinds) {
    SetNote(i, kind, i * 100);
    NoteTable[i].clapped = NoteTable[i].judged = NoteTable[i].pairMarked = 1;
    NoteTable[i].visible = 0;
    ++i;
  }
  NoteTable[MaxNotes - 1] = NoteRecord{.kind = "3", .clapped = 0, .judged = 1, .visible = 0};
  UpperLongLanes[1] = LongLaneState{.frame = 5, .active = 1, .stepsCounted = 3, .stepsAllowed = 7};
  DragSlots[0] = DragState{.frame = 4, .active = 1, .x = 9.0, .stepsCounted = 2};
  FlashSlots[3] = FlashSlot{.flashKind = 2, .frame = 6, .active = 1, .x = 1.0, .y = 2.0};
  FlashSlotIndex = 4;

  ResetNotePlayState();

  i = 0;
  for (const char* kind : kinds) {
    SCOPED_TRACE(kind);
    const std::string k = kind;
    const bool presetEnd = k == "3" || k == "X" || k == "x" || k == "s" || k == "g";
    EXPECT_EQ(NoteTable[i].clapped, presetEnd ? 1 : 0);
    EXPECT_EQ(NoteTable[i].judged, 0);
    EXPECT_EQ(NoteTable[i].visible, 1);
    EXPECT_EQ(NoteTable[i].pairMarked, 1);
    ++i;
  }
  // Records after the first free one are reset too.
  EXPECT_EQ(NoteTable[MaxNotes - 1].clapped, 1);
  EXPECT_EQ(NoteTable[MaxNotes - 1].judged, 0);
  EXPECT_EQ(NoteTable[MaxNotes - 1].visible, 1);

  EXPECT_EQ(UpperLongLanes[1].active, 0);
  EXPECT_EQ(UpperLongLanes[1].stepsCounted, 3);
  EXPECT_EQ(UpperLongLanes[1].stepsAllowed, 7);
  EXPECT_EQ(DragSlots[0].active, 0);
  EXPECT_EQ(DragSlots[0].stepsCounted, 2);
  EXPECT_EQ(FlashSlots[3].active, 0);
  EXPECT_EQ(FlashSlots[3].frame, 6);
  EXPECT_EQ(FlashSlotIndex, 4);
}

}  // namespace
