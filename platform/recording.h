// The recording backend: every platform call is recorded, keys and the clock are scripted.
// Only tests include this header; they link platform_rec instead of platform_sdl.
#pragma once
#include <string>
#include <vector>

struct RecordedCall {
  std::string op;               // the platform function's name, e.g. "DrawGraphStretched"
  std::vector<long long> args;  // its integer arguments in order (colours, handles, pixels)
  std::string text;             // its text argument (path, caption, drawn text), if any
};

// Every call since the last ClearRecordedCalls, in order.
const std::vector<RecordedCall>& RecordedCalls();
// Only the calls named op, in order.
std::vector<RecordedCall> RecordedCallsOf(const std::string& op);
void ClearRecordedCalls();
// Forgets calls, handles, keys, sizes and scripted answers; the clock returns to 0.
void ResetRecording();

// Clock: GetMilliseconds returns this value (start 0).
void SetFakeMilliseconds(int ms);
void AdvanceFakeMilliseconds(int ms);
// Keyboard: the keys listed are down until the next call; every other key is up.
void SetFakeKeys(const std::vector<int>& down);
// Life cycle: InitializePlatform returns result (default 0); ProcessMessages returns non-zero
// from its (pumps + 1)-th call on (default: never).
void SetFakeInitializeResult(int result);
void SetFakeQuitAfter(int pumps);
// Frame script: the n-th call of ProcessMessages advances the clock by frames[n].advanceMs and sets
// the keys down to frames[n].keys (as SetFakeKeys); the call after the last frame returns non-zero.
// Replaces SetFakeQuitAfter until ResetRecording.
struct FakeFrame {
  int advanceMs;
  std::vector<int> keys;
};
void SetFakeFrameScript(const std::vector<FakeFrame>& frames);
// GetProgramFilePath returns path (default: the working directory at the first call + "/corvana-lisk").
void SetFakeProgramPath(const std::string& path);

// Graphs: LoadGraph succeeds for an existing file or a path given a size here; the size is this
// one, else the one the file's header declares, else 1 x 1. A size the real backend refuses
// (above 16384 on a side, or more than 64 x 2^20 pixels) fails, with the same log line.
// PrefetchGraphs is recorded with the number of paths and the paths, each ended by "\n".
// OpenMovieGraph succeeds for an existing file.
void SetFakeImageSize(const std::string& path, int width, int height);
// The path a graph handle was loaded from ("" for an unknown handle); cells: "path#cell".
std::string RecordedGraphPath(int graph);
// Whether a graph handle is live (loaded and not released).
bool IsGraphLive(int graph);
// Movies: what GetMovieState and TellMovie answer for a graph (defaults 0 and 0).
void SetFakeMovieState(int graph, int state);
void SetFakeMoviePosition(int graph, int ms);
// Sounds: LoadSound succeeds for an existing file. The path of a sound handle, and whether it is live.
std::string RecordedSoundPath(int sound);
bool IsSoundLive(int sound);
// Number of graph and sound handles currently live.
int LiveGraphCount();
int LiveSoundCount();
