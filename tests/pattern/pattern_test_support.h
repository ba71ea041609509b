// Shared fixture of the pattern tests: a fresh working folder with "patterns/" and "_graphic/",
// the recording backend reset, and the pattern records back at their start values.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "pattern/pattern.h"
#include "pattern/records.h"
#include "platform/graphics.h"
#include "platform/recording.h"
#include "pattern/settings.h"
#include "tests/support/temp_folder.h"

class PatternFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(work_.Enter("corvana-pattern"));
    folder_ = work_.path();
    std::filesystem::create_directory(folder_ / "patterns");
    std::filesystem::create_directory(folder_ / "_graphic");
    ResetRecording();
    SetFakeProgramPath((folder_ / "corvana-lisk").string());
    ResetGlobals();
  }

  // The settings and records at their start values, then every media handle -1 (none loaded).
  static void ResetGlobals() {
    ResetSettings();
    ResetPatternRecords();
    BgmSound = -1;
    BackgroundGraph.handle = BgaGraph.handle = HeaderGraph.handle = -1;
    PreviewGraph.handle = NullImage.handle = -1;
  }

  // Writes a file below the working folder, bytes as given.
  void WriteFile(const std::string& path, const std::string& bytes) {
    std::filesystem::path full = folder_ / path;
    std::filesystem::create_directories(full.parent_path());
    std::ofstream out(full, std::ios::binary);
    out << bytes;
  }

  // Writes "patterns/" + name with the lines ended by CR LF.
  void WritePattern(const std::string& name, const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    WriteFile("patterns/" + name, text);
  }

  // The used notes of NoteTable (the prefix before the first free record).
  static int NoteCount() {
    int free = FindFreeNoteSlot();
    return free < 0 ? MaxNotes : free;
  }
  static int BpmCount() {
    int free = FindFreeBpmSlot();
    return free < 0 ? MaxBpmChanges : free;
  }

  // Handles passed to DeleteGraph, -1 left out.
  static std::vector<long long> DeletedGraphs() {
    std::vector<long long> handles;
    for (const RecordedCall& call : RecordedCallsOf("DeleteGraph"))
      if (call.args[0] != -1) handles.push_back(call.args[0]);
    return handles;
  }
  static bool AnyReleasedTwice() {
    std::vector<long long> handles = DeletedGraphs();
    return std::set<long long>(handles.begin(), handles.end()).size() != handles.size();
  }

  test_support::TempWorkFolder work_;  // left and removed when the test ends
  std::filesystem::path folder_;
};
