// The pattern reset, the free-slot searches and the header copy.
#include "pattern_test_support.h"

namespace {

using ResetTest = PatternFolderTest;

// ResetPatternData sets the listed PlayHeader fields and StartDelay, but previewGraph and
// backgroundPath come through a reset unchanged.
TEST_F(ResetTest, BringsPlayHeaderToResetValuesAndKeepsPreviewFields) {
  PlayHeader.title = "old";
  PlayHeader.creator = "someone";
  PlayHeader.level = 9;
  PlayHeader.measureScale = 3.0;
  PlayHeader.hasBga = 1;
  PlayHeader.previewGraph = 42;
  PlayHeader.backgroundPath = "./patterns/bg.png";
  ResetPatternData();
  EXPECT_EQ(PlayHeader.title, "");
  EXPECT_EQ(PlayHeader.artist, "");
  EXPECT_EQ(PlayHeader.pattern, "");
  EXPECT_EQ(PlayHeader.genre, "");
  EXPECT_EQ(PlayHeader.creator, "Unknown");
  EXPECT_EQ(PlayHeader.measureScale, 1.0);
  EXPECT_EQ(PlayHeader.level, 1);
  EXPECT_EQ(PlayHeader.totalCombo, 1);
  EXPECT_EQ(PlayHeader.theoreticalScore, 1);
  EXPECT_EQ(PlayHeader.bpm, 120.0);
  EXPECT_EQ(PlayHeader.offset, 0.0);
  EXPECT_EQ(PlayHeader.hasBga, 0);
  EXPECT_EQ(PlayHeader.bgaOffset, 0.0);
  EXPECT_EQ(PlayHeader.previewGraph, 42);
  EXPECT_EQ(PlayHeader.backgroundPath, "./patterns/bg.png");
  EXPECT_EQ(StartDelay, 3.0);
}

// A reset only marks records free: kind "-", visible 1 and bpm -1. Fields such as tick, clapped
// and timeMs keep the values written here, so a record's other fields mean nothing until it is
// filled again.
TEST_F(ResetTest, FreesBothTablesButKeepsOtherRecordFields) {
  NoteTable[5] = NoteRecord{2, 7, "1", 17, 3, 8820, 1, 1, 0, 1};
  BpmTable[3] = BpmChange{150.0, 4.0, 5.0, 2.0, 1000.0, 720.0};
  ResetPatternData();
  EXPECT_EQ(FindFreeNoteSlot(), 0);
  EXPECT_EQ(FindFreeBpmSlot(), 0);
  for (const NoteRecord& note : NoteTable) {
    ASSERT_EQ(note.kind, "-");
    ASSERT_EQ(note.visible, 1);
  }
  for (const BpmChange& change : BpmTable) ASSERT_EQ(change.bpm, -1.0);
  EXPECT_EQ(NoteTable[5].tick, 8820);
  EXPECT_EQ(NoteTable[5].clapped, 1);
  EXPECT_EQ(BpmTable[3].timeMs, 1000.0);
}

// The play end hook runs once per reset, in the program's folder, before the movie flag is cleared.
int HookCalls = 0;
unsigned char HasBgaAtHook = 0;
std::filesystem::path FolderAtHook;
// Captures hasBga and the working directory at the moment of the call. This is how the test sees
// both the folder change and that the hook runs before the flag is cleared.
void RecordPlayEnd() {
  ++HookCalls;
  HasBgaAtHook = PlayHeader.hasBga;
  FolderAtHook = std::filesystem::current_path();
}

TEST_F(ResetTest, EndsThePlayThroughTheHookBeforeClearingTheMovieFlag) {
  std::filesystem::create_directory(folder_ / "bin");
  SetFakeProgramPath((folder_ / "bin" / "corvana-lisk").string());
  PlayHeader.hasBga = 1;
  HookCalls = 0;
  SetPlayEndHook(RecordPlayEnd);
  ResetPatternData();
  // Removed before the checks so that later resets in the same process do not call RecordPlayEnd.
  SetPlayEndHook(nullptr);
  EXPECT_EQ(HookCalls, 1);
  EXPECT_EQ(HasBgaAtHook, 1);
  EXPECT_EQ(FolderAtHook, std::filesystem::canonical(folder_ / "bin"));
  EXPECT_EQ(PlayHeader.hasBga, 0);

  ResetPatternData();  // without a hook there is no play to end
  EXPECT_EQ(HookCalls, 1);
}

// handclap.wav sits in folder_, which is the folder of the fake program path that each reset makes
// current. After two resets exactly four sounds are live, so the second reset does not add another
// four.
TEST_F(ResetTest, KeepsFourLiveHandclapSoundsAcrossResets) {
  WriteFile("handclap.wav", "RIFF");
  ResetPatternData();
  ResetPatternData();
  EXPECT_EQ(LiveSoundCount(), 4);
  for (int sound : HandclapSounds) {
    EXPECT_TRUE(IsSoundLive(sound));
    EXPECT_EQ(RecordedSoundPath(sound), "handclap.wav");
  }
  for (const RecordedCall& call : RecordedCallsOf("LoadSound")) EXPECT_EQ(call.args[1], 3);
}

// No handclap.wav exists in the program folder here, so loading fails and each handle stays -1.
TEST_F(ResetTest, MissingHandclapLeavesInvalidHandles) {
  ResetPatternData();
  for (int sound : HandclapSounds) EXPECT_EQ(sound, -1);
}

// The first reset enters folder_/bin. The second points at a folder that does not exist and must
// leave the working directory where it was.
TEST_F(ResetTest, MakesTheProgramFolderTheWorkingDirectory) {
  std::filesystem::create_directory(folder_ / "bin");
  SetFakeProgramPath((folder_ / "bin" / "corvana-lisk").string());
  ResetPatternData();
  EXPECT_EQ(std::filesystem::current_path(), std::filesystem::canonical(folder_ / "bin"));

  SetFakeProgramPath((folder_ / "missing" / "corvana-lisk").string());
  ResetPatternData();  // a folder that cannot be entered leaves the old one
  EXPECT_EQ(std::filesystem::current_path(), std::filesystem::canonical(folder_ / "bin"));
}

TEST_F(ResetTest, HandlesAProgramPathLongerThan260Characters) {
  std::filesystem::path deep = folder_;
  // Twelve folder names of 30 characters each make the path far longer than 260 characters, even
  // before the program name is added.
  for (int i = 0; i < 12; ++i) deep /= std::string(30, static_cast<char>('a' + i));
  std::filesystem::create_directories(deep);
  SetFakeProgramPath((deep / "corvana-lisk").string());
  ResetPatternData();
  EXPECT_EQ(std::filesystem::current_path(), std::filesystem::canonical(deep));
}

using FreeSlotTest = PatternFolderTest;

// Only a kind exactly equal to "-" counts as free; "" and "--" count as used. The search from 5
// starts at 5, a full table gives -1, and a free last record is still found.
TEST_F(FreeSlotTest, NoteSearchMatchesOnlyTheOneCharacterDash) {
  ResetPatternData();
  NoteTable[0].kind = "1";
  NoteTable[1].kind = "";
  NoteTable[2].kind = "--";
  EXPECT_EQ(FindFreeNoteSlot(), 3);
  EXPECT_EQ(FindFreeNoteSlotFrom(5), 5);
  for (NoteRecord& note : NoteTable) note.kind = "1";
  EXPECT_EQ(FindFreeNoteSlot(), -1);
  NoteTable[MaxNotes - 1].kind = "-";
  EXPECT_EQ(FindFreeNoteSlot(), MaxNotes - 1);
}

TEST_F(FreeSlotTest, BpmSearchMatchesExactlyMinusOne) {
  ResetPatternData();
  BpmTable[0].bpm = 120.0;
  // A value just below -1 counts as used, because the comparison is exact.
  BpmTable[1].bpm = -1.0000001;
  EXPECT_EQ(FindFreeBpmSlot(), 2);
  for (BpmChange& change : BpmTable) change.bpm = 60.0;
  EXPECT_EQ(FindFreeBpmSlot(), -1);
}

// The aggregate fills the fields in declaration order. The copy returns the destination, and
// copying a header onto itself must leave its strings intact.
TEST(CopyPatternHeaderTest, CopiesEveryFieldAndSurvivesSelfCopy) {
  PatternHeader source{"t", "a", "p", "g", 2.0, 3, 4, 5, 150.0, -0.5, 1, 1.5, 9, "./patterns/b.png", "c"};
  PatternHeader destination;
  PatternHeader& result = CopyPatternHeader(destination, source);
  EXPECT_EQ(&result, &destination);
  EXPECT_EQ(destination.title, "t");
  EXPECT_EQ(destination.creator, "c");
  EXPECT_EQ(destination.backgroundPath, "./patterns/b.png");
  EXPECT_EQ(destination.previewGraph, 9);
  EXPECT_EQ(destination.offset, -0.5);
  CopyPatternHeader(source, source);
  EXPECT_EQ(source.title, "t");
  EXPECT_EQ(source.creator, "c");
  EXPECT_EQ(source.bgaOffset, 1.5);
}

}  // namespace
