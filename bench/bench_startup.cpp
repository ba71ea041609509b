// Time from the program's start to its first presented frame, real backend: with the demo folder
// of build/app, and with 199 small charts in the direct and in the cached select mode, the charts
// sharing one background picture, or in the cached mode each with a picture file of its own (hard
// links to the same picture, so the files are distinct but the disk is not filled).
// Each iteration starts a new process from a copy of this program placed in a copy of the app
// folder (the pattern reset makes the program's folder the working directory), and stops the
// clock when that process has presented its first frame. The counter peak_rss_MB is the largest
// resident size a started process reached over the iterations (start-up, first frame, shut-down).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/system.h"
#include "viewer/keys.h"
#include "viewer/screen.h"
#include "viewer/startup.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* ChildFlag = "--first-frame-child";
constexpr int ChartCount = 199;

// In the child: start-up and the first frame of the loop, then one byte to fd, then shut-down.
int RunChild(int fd) {
  if (InitializeViewer() != 0) return 1;
  if (ProcessMessages() == 0) {
    ++FrameCount;
    HandleKeyInput();
    DrawScreenFrame();
  }
  const char presented = 1;
  if (write(fd, &presented, 1) != 1) return 1;
  ShutdownPlatform();
  return 0;
}

enum class Folder { Demo, DirectMode, CachedMode, CachedModeOwnPictures };

// The picture the generated charts use as background and preview: a picture of the demo charts,
// else the full-screen title picture; empty when the app has neither.
std::string FindPicture(const fs::path& app) {
  if (fs::is_directory(app / "patterns")) {
    for (const auto& entry : fs::directory_iterator(app / "patterns")) {
      const std::string ext = entry.path().extension().string();
      if (ext == ".png" || ext == ".jpg") return entry.path().string();
    }
  }
  return fs::exists(app / "_graphic/title.png") ? (app / "_graphic/title.png").string() : std::string();
}

void WriteCharts(const fs::path& app, bool ownPictures) {
  const fs::path patterns = app / "patterns";
  for (const auto& entry : fs::directory_iterator(patterns))
    if (entry.path().extension() == ".ckl") fs::remove(entry.path());
  const std::string picture = FindPicture(app);
  const std::string ext = fs::path(picture).extension().string();
  if (!picture.empty()) fs::copy_file(picture, patterns / ("bench_bg" + ext), fs::copy_options::overwrite_existing);
  for (int i = 1; i <= ChartCount; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "bench_%03d.ckl", i);
    std::string background = "bench_bg" + ext;
    if (ownPictures && !picture.empty()) {
      background = "bench_bg_" + std::to_string(i) + ext;
      fs::create_hard_link(patterns / ("bench_bg" + ext), patterns / background);
    }
    std::ofstream out(patterns / name, std::ios::binary);
    out << "#title:Bench Chart " << i << ";\r\n#artist:Bench;\r\n#genre:Test;\r\n#pattern:Normal;\r\n"
        << "#creator:bench;\r\n#level:" << (i % 15 + 1) << ";\r\n#bpm:150;\r\n#measure:1;\r\n#offset:0;\r\n";
    if (!picture.empty()) out << "#background:" << background << ";\r\n";
    for (int m = 1; m <= 16; ++m) {
      char line[64];
      std::snprintf(line, sizeof line, "#p:%03d:%d:1---1---1---1---1;\r\n", m, m % 4 + 1);
      out << line;
    }
  }
}

void WriteConfig(const fs::path& app, bool cached) {
  std::ofstream out(app / "config.ini", std::ios::binary);
  out << "resolution=720\r\ncolormode=32\r\naspect=16\r\nwindowed=1\r\nloadgraphicforselect=1\r\n"
      << "loadpreviewforselect=1\r\nloadpreviewatonce=" << (cached ? 1 : 0)
      << "\r\nbackground=1\r\noutputlog=0\r\n";
}

// A copy of build/app with this program in it; removed when the benchmark ends.
struct AppCopy {
  fs::path folder;
  fs::path program;
  explicit AppCopy(Folder kind) {
    std::string base = test_support::MakeTempFolder("corvana-bench");
    if (base.empty()) return;
    folder = fs::path(base) / "app";
    fs::copy(fs::path(CORVANA_BINARY_DIR) / "app", folder, fs::copy_options::recursive);
    fs::create_directories(folder / "patterns");
    program = folder / "bench_startup_child";
    fs::copy_file("/proc/self/exe", program);
    fs::permissions(program, fs::perms::owner_all);
    if (kind != Folder::Demo) {
      WriteCharts(folder, kind == Folder::CachedModeOwnPictures);
      WriteConfig(folder, kind != Folder::DirectMode);
    }
  }
  ~AppCopy() {
    if (!folder.empty()) test_support::RemoveTempFolder(folder.parent_path().string());
  }
};

// Seconds from fork to the child's first presented frame; negative when the child failed.
// *peakKb receives the child's peak resident size in kilobytes.
double TimeOneStart(const AppCopy& app, long* peakKb) {
  int fds[2];
  if (pipe(fds) != 0) return -1.0;
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    if (chdir(app.folder.c_str()) != 0) _exit(1);
    const std::string fd = std::to_string(fds[1]);
    execl(app.program.c_str(), app.program.c_str(), ChildFlag, fd.c_str(), static_cast<char*>(nullptr));
    _exit(1);
  }
  close(fds[1]);
  char presented = 0;
  const bool ok = pid > 0 && read(fds[0], &presented, 1) == 1;
  const auto end = std::chrono::steady_clock::now();
  close(fds[0]);
  int status = 0;
  struct rusage usage {};
  if (pid > 0) wait4(pid, &status, 0, &usage);
  *peakKb = usage.ru_maxrss;
  if (!ok) return -1.0;
  return std::chrono::duration<double>(end - start).count();
}

void StartToFirstFrame(benchmark::State& state, Folder kind) {
  const AppCopy app(kind);
  if (app.folder.empty()) {
    state.SkipWithError("cannot make the app copy");
    return;
  }
  long peakKb = 0;
  for (auto _ : state) {
    long childPeakKb = 0;
    const double seconds = TimeOneStart(app, &childPeakKb);
    if (seconds < 0) {
      state.SkipWithError("the program did not present a frame");
      return;
    }
    state.SetIterationTime(seconds);
    peakKb = std::max(peakKb, childPeakKb);
  }
  state.counters["peak_rss_MB"] = static_cast<double>(peakKb) / 1024.0;
}

}  // namespace

BENCHMARK_CAPTURE(StartToFirstFrame, demo_folder, Folder::Demo)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_CAPTURE(StartToFirstFrame, charts199_direct_mode, Folder::DirectMode)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_CAPTURE(StartToFirstFrame, charts199_cached_mode, Folder::CachedMode)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(StartToFirstFrame, charts199_cached_mode_own_pictures, Folder::CachedModeOwnPictures)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == ChildFlag) return RunChild(std::atoi(argv[2]));
  // Headless unless a display is given; no sound card needed.
  if (!std::getenv("DISPLAY") && !std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "dummy", 1);
  if (!std::getenv("SDL_AUDIODRIVER")) setenv("SDL_AUDIODRIVER", "dummy", 1);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
