// Recording backend: answers every platform call from scripted state and records it.
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/font.h"
#include "platform/graphics.h"
#include "platform/input.h"
#include "platform/movie.h"
#include "platform/picture_size.h"
#include "platform/recording.h"
#include "platform/sound.h"
#include "platform/system.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <set>

namespace {

// One live graph: the path it was loaded from (a cell's is "path#index"), the size GetGraphSize
// answers, and whether OpenMovieGraph made it.
struct GraphEntry {
  std::string path;
  int width = 1;
  int height = 1;
  bool movie = false;
};

// All recording state; reset by ResetRecording.
struct Recorder {
  // Every recorded call in call order; ClearRecordedCalls empties only this, leaving handles and
  // scripted answers.
  std::vector<RecordedCall> calls;
  int clockMs = 0;
  std::set<int> keysDown;
  int initializeResult = 0;
  // Below 0, ProcessMessages never asks to quit; pumps counts its calls since SetFakeQuitAfter or
  // SetFakeFrameScript.
  int quitAfter = -1;
  int pumps = 0;
  // Once set, ProcessMessages follows script and ignores quitAfter until ResetRecording.
  bool scripted = false;
  std::vector<FakeFrame> script;
  std::string programPath;
  // Sizes from SetFakeImageSize; they are looked up before the file system, so such a path loads
  // without any file.
  std::map<std::string, std::pair<int, int>> imageSizes;
  std::map<int, GraphEntry> graphs;  // live graphs
  // Kept after DeleteGraph, so RecordedGraphPath and the draw records still name a released
  // handle.
  std::map<int, std::string> graphPaths;  // every graph ever loaded
  // Read with operator[] by GetMovieState and TellMovie, so a graph never set answers 0.
  std::map<int, int> movieStates;
  std::map<int, int> moviePositions;
  std::map<int, std::string> sounds;  // live sounds
  std::map<int, std::string> soundPaths;
  // Handles count up from 1 and are never reused, so a released handle stays invalid.
  int nextGraph = 1;
  int nextSound = 1;
  int nextFont = 1;
  std::set<int> fonts;
};

// One recorder per process, built on first use; ResetRecording assigns a fresh Recorder to it.
Recorder& R() {
  static Recorder recorder;
  return recorder;
}

// Arguments widen to long long, so unsigned colours and 64-bit sound frames keep their values.
void Record(const char* op, std::vector<long long> args, std::string text = {}) {
  R().calls.push_back(RecordedCall{op, std::move(args), std::move(text)});
}

bool FileExists(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return in.good();
}

// Size for a graph loaded from path; false when the load must fail. A size the real backend
// refuses (taking the default largest texture) fails too, with its log line.
bool ImageSizeFor(const std::string& path, int* width, int* height) {
  // A readable file whose header gives no size loads as 1 x 1.
  std::int64_t w = 1;
  std::int64_t h = 1;
  // A scripted size wins over the file, whether the file exists or not.
  auto told = R().imageSizes.find(path);
  if (told != R().imageSizes.end()) {
    w = told->second.first;
    h = told->second.second;
  } else if (!FileExists(path)) {
    return false;
  } else {
    const PictureHeader header = ReadPictureHeaderFile(path);
    if (header.sized) {
      w = header.width;
      h = header.height;
    }
  }
  // For example, 20000 x 100 is refused for its side above 16384, and 8192 x 8193 (67,117,056
  // pixels) for exceeding 8192 x 8192.
  const std::string refusal = PictureSizeRefusal(w, h, DefaultMaxTextureSide, DefaultMaxTextureSide);
  if (!refusal.empty()) {
    WriteLog(RefusedPictureLogLine(path, refusal));
    return false;
  }
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
  return true;
}

// The path goes into both maps: graphs loses it at DeleteGraph, graphPaths keeps it.
int NewGraph(const std::string& path, int width, int height, bool movie) {
  int handle = R().nextGraph++;
  R().graphs[handle] = GraphEntry{path, width, height, movie};
  R().graphPaths[handle] = path;
  return handle;
}

// Live means loaded or opened and not yet deleted; movie graphs count too.
bool Live(int graph) { return R().graphs.count(graph) != 0; }

}  // namespace

// ---- recording.h ----

const std::vector<RecordedCall>& RecordedCalls() { return R().calls; }

// Returns copies of the matching calls, in order.
std::vector<RecordedCall> RecordedCallsOf(const std::string& op) {
  std::vector<RecordedCall> out;
  for (const auto& call : R().calls)
    if (call.op == op) out.push_back(call);
  return out;
}

void ClearRecordedCalls() { R().calls.clear(); }
// Counters return to 1 and programPath empties, so GetProgramFilePath reads the working directory
// again.
void ResetRecording() { R() = Recorder{}; }
void SetFakeMilliseconds(int ms) { R().clockMs = ms; }
void AdvanceFakeMilliseconds(int ms) { R().clockMs += ms; }
// Replaces the whole set; repeated keys collapse into one.
void SetFakeKeys(const std::vector<int>& down) { R().keysDown = std::set<int>(down.begin(), down.end()); }
void SetFakeInitializeResult(int result) { R().initializeResult = result; }
// For example, SetFakeQuitAfter(2): the first two ProcessMessages calls return 0 (pumps 0 and 1),
// the third returns 1.
void SetFakeQuitAfter(int pumps) {
  R().quitAfter = pumps;
  R().pumps = 0;
}
void SetFakeFrameScript(const std::vector<FakeFrame>& frames) {
  R().scripted = true;
  R().script = frames;
  R().pumps = 0;
}
void SetFakeProgramPath(const std::string& path) { R().programPath = path; }
void SetFakeImageSize(const std::string& path, int width, int height) { R().imageSizes[path] = {width, height}; }

std::string RecordedGraphPath(int graph) {
  auto it = R().graphPaths.find(graph);
  return it == R().graphPaths.end() ? std::string() : it->second;
}
bool IsGraphLive(int graph) { return Live(graph); }
void SetFakeMovieState(int graph, int state) { R().movieStates[graph] = state; }
void SetFakeMoviePosition(int graph, int ms) { R().moviePositions[graph] = ms; }
std::string RecordedSoundPath(int sound) {
  auto it = R().soundPaths.find(sound);
  return it == R().soundPaths.end() ? std::string() : it->second;
}
bool IsSoundLive(int sound) { return R().sounds.count(sound) != 0; }
int LiveGraphCount() { return static_cast<int>(R().graphs.size()); }
int LiveSoundCount() { return static_cast<int>(R().sounds.size()); }

// ---- clock.h, input.h ----

int GetMilliseconds() { return R().clockMs; }

// Only codes 0..255 are reported; other codes in keysDown are ignored.
void ReadKeyStates(unsigned char* states) {
  for (int i = 0; i < KeyStateCount; ++i) states[i] = R().keysDown.count(i) ? 1 : 0;
}

// ---- files.h (backend part) ----

std::string GetProgramFilePath() {
  // Computed at the first call and cached; if getcwd fails the path stays empty and the next call
  // tries again.
  if (R().programPath.empty()) {
    char buffer[4096];
    if (getcwd(buffer, sizeof buffer)) R().programPath = std::string(buffer) + "/corvana-lisk";
  }
  return R().programPath;
}

// ---- system.h ----

void SetLogOutput(int on) { Record("SetLogOutput", {on}); }
void SetRunInBackground(int on) { Record("SetRunInBackground", {on}); }
int ChangeWindowMode(int windowed) {
  Record("ChangeWindowMode", {windowed});
  return 0;
}
void SetWindowCaption(const std::string& caption) { Record("SetWindowCaption", {}, caption); }
void SetScreenMode(int width, int height, int colorBits, int refreshRate) {
  Record("SetScreenMode", {width, height, colorBits, refreshRate});
}
int InitializePlatform() {
  Record("InitializePlatform", {});
  return R().initializeResult;
}
// With a two-frame script, calls 1 and 2 advance the clock and set the keys, returning 0; call 3
// and every later one return 1.
int ProcessMessages() {
  Record("ProcessMessages", {});
  if (R().scripted) {
    const size_t frame = static_cast<size_t>(R().pumps++);
    if (frame >= R().script.size()) return 1;
    R().clockMs += R().script[frame].advanceMs;
    SetFakeKeys(R().script[frame].keys);
    return 0;
  }
  if (R().quitAfter < 0) return 0;
  return R().pumps++ >= R().quitAfter ? 1 : 0;
}
void ShutdownPlatform() { Record("ShutdownPlatform", {}); }
void WriteLog(const std::string& line) { Record("WriteLog", {}, line); }

// ---- graphics.h ----

int LoadGraph(const std::string& path) {
  int width = 0, height = 0;
  // A handle is taken only on success, so failed loads use up no handle number.
  int handle = ImageSizeFor(path, &width, &height) ? NewGraph(path, width, height, false) : -1;
  Record("LoadGraph", {handle}, path);
  return handle;
}

int LoadDividedGraph(const std::string& path, int count, int across, int down, int cellWidth,
                     int cellHeight, int* handles) {
  int width = 0, height = 0;
  // Only the image and count decide success; across, down and the cell sizes are recorded, and
  // every cell reports cellWidth x cellHeight.
  bool ok = ImageSizeFor(path, &width, &height) && count > 0;
  for (int i = 0; i < count; ++i)
    handles[i] = ok ? NewGraph(path + "#" + std::to_string(i), cellWidth, cellHeight, false) : -1;
  // Only the first cell's handle is recorded; the cells took consecutive handles from it.
  Record("LoadDividedGraph", {count, across, down, cellWidth, cellHeight, ok ? handles[0] : -1}, path);
  return ok ? 0 : -1;
}

// For {"a.png", "b.png"} this records the argument 2 and the text "a.png\nb.png\n"; later loads
// still size each file themselves.
void PrefetchGraphs(const std::vector<std::string>& paths) {
  std::string listed;
  for (const std::string& path : paths) listed += path + "\n";
  Record("PrefetchGraphs", {static_cast<long long>(paths.size())}, listed);
}
void ReleasePrefetchedGraphs() { Record("ReleasePrefetchedGraphs", {}); }

// A query, so nothing is recorded; the outputs stay untouched for an invalid handle.
int GetGraphSize(int graph, int* width, int* height) {
  auto it = R().graphs.find(graph);
  if (it == R().graphs.end()) return -1;
  *width = it->second.width;
  *height = it->second.height;
  return 0;
}

// Recorded even for an invalid handle; erase reports whether the handle was live.
int DeleteGraph(int graph) {
  Record("DeleteGraph", {graph});
  return R().graphs.erase(graph) ? 0 : -1;
}

void SetDrawTarget(int target) { Record("SetDrawTarget", {target}); }
void SetBilinearDrawing(int on) { Record("SetBilinearDrawing", {on}); }
void SetDrawBlendMode(int mode, int alpha) { Record("SetDrawBlendMode", {mode, alpha}); }
void ClearDrawScreen() { Record("ClearDrawScreen", {}); }
void DrawGraphStretched(int x1, int y1, int x2, int y2, int graph, int transparent) {
  // The text is the handle's load path, kept after release, or "" for a handle never loaded.
  Record("DrawGraphStretched", {x1, y1, x2, y2, graph, transparent}, RecordedGraphPath(graph));
}
void DrawGraphCorners(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, int graph,
                      int transparent) {
  Record("DrawGraphCorners", {x1, y1, x2, y2, x3, y3, x4, y4, graph, transparent}, RecordedGraphPath(graph));
}
void DrawFilledBox(int x1, int y1, int x2, int y2, unsigned color) {
  Record("DrawFilledBox", {x1, y1, x2, y2, color});
}
void PresentScreen() { Record("PresentScreen", {}); }
// Writes no file and returns 0 for any rectangle.
int SaveScreenJpeg(int x1, int y1, int x2, int y2, const std::string& path, int quality) {
  Record("SaveScreenJpeg", {x1, y1, x2, y2, quality}, path);
  return 0;
}

// ---- font.h ----

int CreateFontToHandle(const char* face, int size, int thickness, int fontType, int charSet,
                       int edgeSize, int italic, int reuse) {
  // Every call gets a new handle from 1 up, whatever the face and whether InitializePlatform ran.
  int handle = R().nextFont++;
  R().fonts.insert(handle);
  // A null face is recorded as "".
  Record("CreateFontToHandle", {size, thickness, fontType, charSet, edgeSize, italic, reuse, handle},
         face ? face : "");
  return handle;
}
void DrawTextWithFont(int x, int y, const std::string& text, unsigned color, int font) {
  Record("DrawTextWithFont", {x, y, color, font}, text);
}
void DeleteFont(int font) {
  Record("DeleteFont", {font});
  R().fonts.erase(font);
}

// ---- sound.h ----

int LoadSound(const std::string& path, int buffers) {
  // The handle comes from the sound counter only when the file can be opened.
  int handle = -1;
  if (FileExists(path)) {
    handle = R().nextSound++;
    R().sounds[handle] = path;
    R().soundPaths[handle] = path;
  }
  Record("LoadSound", {handle, buffers}, path);
  return handle;
}
int PlaySoundHandle(int sound, int fromTop) {
  Record("PlaySoundHandle", {sound, fromTop}, RecordedSoundPath(sound));
  return IsSoundLive(sound) ? 0 : -1;
}
int SetSoundPosition(int sound, std::int64_t frame) {
  Record("SetSoundPosition", {sound, static_cast<long long>(frame)});
  return IsSoundLive(sound) ? 0 : -1;
}
int StopSoundHandle(int sound) {
  Record("StopSoundHandle", {sound});
  return IsSoundLive(sound) ? 0 : -1;
}
// Reports every sound as stopped.
int IsSoundPlaying(int) { return 0; }
int GetSoundFrequency(int sound) { return IsSoundLive(sound) ? 44100 : -1; }
int DeleteSound(int sound) {
  Record("DeleteSound", {sound});
  return R().sounds.erase(sound) ? 0 : -1;
}

// ---- movie.h ----

int OpenMovieGraph(const std::string& path) {
  // A movie graph reports 1 x 1 through GetGraphSize, not its frame size.
  int handle = FileExists(path) ? NewGraph(path, 1, 1, true) : -1;
  Record("OpenMovieGraph", {handle}, path);
  return handle;
}
int PlayMovie(int graph) {
  Record("PlayMovie", {graph});
  return Live(graph) ? 0 : -1;
}
int PauseMovie(int graph) {
  Record("PauseMovie", {graph});
  return Live(graph) ? 0 : -1;
}
int SeekMovie(int graph, int ms) {
  Record("SeekMovie", {graph, ms});
  if (!Live(graph)) return -1;
  // The position is only stored; PlayMovie and the clock never move it.
  R().moviePositions[graph] = ms;
  return 0;
}
int TellMovie(int graph) {
  Record("TellMovie", {graph});
  if (!Live(graph)) return -1;
  return R().moviePositions[graph];
}
int GetMovieState(int graph) {
  Record("GetMovieState", {graph});
  if (!Live(graph)) return -1;
  return R().movieStates[graph];
}
