// A movie decoded ahead on a worker thread and timed by a millisecond counter: the controls and
// the frame hand-over behind a movie graph. Every public function may be called from one thread
// (the drawing thread) while the worker decodes.
#pragma once
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/sdl/movie_clock.h"
#include "platform/sdl/movie_decoder.h"

// The state shared by a MovieStream and its worker, which keeps it alive: a worker left inside one
// long call into FFmpeg when its movie closes ends on its own afterwards.
class MoviePlayer {
 public:
  MoviePlayer(std::unique_ptr<MovieDecoder> decoder, std::unique_ptr<MovieFrame> first,
              int (*counter)());
  MoviePlayer(const MoviePlayer&) = delete;
  MoviePlayer& operator=(const MoviePlayer&) = delete;
  // Starts the worker, which holds `self` until it ends.
  void Start(const std::shared_ptr<MoviePlayer>& self);
  // Stops the worker and waits for it up to MovieCloseWaitMs; a worker still busy then is left.
  void Close();

  int Width() const { return width_; }
  int Height() const { return height_; }
  void Play();
  void Pause();
  // Moves to ms (clamped to 0..length); the frame shown there comes once decoded, none before it.
  void Seek(long long ms);
  // The position in ms: while playing, where play started plus the counter time since, up to the
  // length.
  long long Tell();
  // 1 while playing, 0 when paused or at the end.
  int State();
  // The newest frame due at the current position (a seek's frame is due at once); nullptr while
  // the frame handed out last is still the one to show. Give frames back with ReturnFrame.
  std::unique_ptr<MovieFrame> TakeDueFrame();
  void ReturnFrame(std::unique_ptr<MovieFrame> frame);

 private:
  struct QueuedFrame {
    std::unique_ptr<MovieFrame> frame;
    bool forced;  // the frame a seek went to: shown whatever its time
  };
  void Work();
  void EndWork();
  void RequestSeek(long long ms);
  std::unique_ptr<MovieFrame> SpareFrame();

  std::unique_ptr<MovieDecoder> decoder_;  // used by the worker only
  int (*counter_)();
  int width_;
  int height_;
  long long frameMs_;
  size_t maxQueued_;  // frames decoded ahead at most

  std::mutex mutex_;  // guards everything below
  std::condition_variable wake_;
  MovieClock clock_;
  std::deque<QueuedFrame> queue_;  // decoded frames not yet taken, in time order
  std::vector<std::unique_ptr<MovieFrame>> spare_;
  unsigned generation_ = 0;      // counts seeks; a decode begun before the last seek is dropped
  bool seekPending_ = false;       // a seek waits for the worker
  bool seekFramePending_ = false;  // the last seek's frame is not queued yet
  long long seekMs_ = 0;
  long long lastDecodedMs_ = -1;  // time of the last frame queued since the last seek
  long long lastTakenMs_ = 0;     // time of the last frame handed to the drawing thread
  bool ended_ = false;            // the worker reached the end of the track (or a seek failed)
  bool quit_ = false;
  bool workEnded_ = false;  // the worker is past its last use of the decoder
  std::thread worker_;
};

class MovieStream {
 public:
  // Takes an opened decoder and the first frame it gave, and starts the worker. counter reads the
  // millisecond counter; the movie starts paused at 0 ms.
  MovieStream(std::unique_ptr<MovieDecoder> decoder, std::unique_ptr<MovieFrame> first,
              int (*counter)());
  // Stops the worker: a seek or decode under way ends within a frame. A worker inside one call
  // into FFmpeg that runs on is waited for up to MovieCloseWaitMs, then left to end on its own.
  ~MovieStream() { player_->Close(); }
  MovieStream(const MovieStream&) = delete;
  MovieStream& operator=(const MovieStream&) = delete;

  int Width() const { return player_->Width(); }
  int Height() const { return player_->Height(); }
  void Play() { player_->Play(); }
  void Pause() { player_->Pause(); }
  void Seek(long long ms) { player_->Seek(ms); }
  long long Tell() { return player_->Tell(); }
  int State() { return player_->State(); }
  std::unique_ptr<MovieFrame> TakeDueFrame() { return player_->TakeDueFrame(); }
  void ReturnFrame(std::unique_ptr<MovieFrame> frame) { player_->ReturnFrame(std::move(frame)); }

 private:
  std::shared_ptr<MoviePlayer> player_;
};

// Opens path on a thread of its own and waits for it at most MovieOpenLimitMs; when that passes
// the log says so and the open is left to end on its own. The opened decoder, or nullptr.
std::unique_ptr<MovieDecoder> OpenMovieWithin(const std::string& path, MovieFrame* first);
