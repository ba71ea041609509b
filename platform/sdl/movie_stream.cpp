// The worker that decodes a movie ahead of its clock, and the hand-over of due frames.
#include "platform/sdl/movie_stream.h"

#include <algorithm>
#include <chrono>
#include <climits>

#include "platform/sdl/movie_limits.h"
#include "platform/system.h"

namespace {

// When the frames run this far behind the clock (the graph was not drawn for a while, or the
// decoder is slower than the movie), the worker seeks to the clock instead of decoding through.
constexpr long long CatchUpMs = 1000;

}  // namespace

MoviePlayer::MoviePlayer(std::unique_ptr<MovieDecoder> decoder, std::unique_ptr<MovieFrame> first,
                         int (*counter)())
    : decoder_(std::move(decoder)),
      counter_(counter),
      width_(decoder_->Width()),
      height_(decoder_->Height()),
      frameMs_(decoder_->FrameLengthMs()),
      maxQueued_(static_cast<size_t>(MovieQueueLength(width_, height_))) {
  clock_.durationMs = decoder_->DurationMs();
  clock_.startCounter = counter_();
  lastDecodedMs_ = first->ms;
  queue_.push_back(QueuedFrame{std::move(first), true});
}

void MoviePlayer::Start(const std::shared_ptr<MoviePlayer>& self) {
  worker_ = std::thread([self] { self->Work(); });
}

void MoviePlayer::Close() {
  std::unique_lock<std::mutex> lock(mutex_);
  quit_ = true;
  // A seek or decode under way ends at the next packet or frame, a read at once.
  decoder_->StopRequest().close = true;
  wake_.notify_all();
  const bool ended = wake_.wait_for(lock, std::chrono::milliseconds(MovieCloseWaitMs),
                                    [this] { return workEnded_; });
  lock.unlock();
  if (ended) {
    worker_.join();
  } else {
    worker_.detach();
  }
}

MovieStream::MovieStream(std::unique_ptr<MovieDecoder> decoder, std::unique_ptr<MovieFrame> first,
                         int (*counter)())
    : player_(std::make_shared<MoviePlayer>(std::move(decoder), std::move(first), counter)) {
  player_->Start(player_);
}

void MoviePlayer::Play() {
  std::lock_guard<std::mutex> lock(mutex_);
  MovieClockPlay(&clock_, counter_());
}

void MoviePlayer::Pause() {
  std::lock_guard<std::mutex> lock(mutex_);
  MovieClockPause(&clock_, counter_());
}

void MoviePlayer::Seek(long long ms) {
  std::lock_guard<std::mutex> lock(mutex_);
  int now = counter_();
  MovieClockSeek(&clock_, ms, now);
  RequestSeek(MovieClockPosition(&clock_, now));
}

long long MoviePlayer::Tell() {
  std::lock_guard<std::mutex> lock(mutex_);
  return MovieClockPosition(&clock_, counter_());
}

int MoviePlayer::State() {
  std::lock_guard<std::mutex> lock(mutex_);
  MovieClockPosition(&clock_, counter_());
  return clock_.playing ? 1 : 0;
}

void MoviePlayer::RequestSeek(long long ms) {
  ++generation_;
  seekPending_ = true;
  seekFramePending_ = true;
  seekMs_ = ms;
  lastTakenMs_ = ms;
  ended_ = false;
  // The worker drops what it decodes now; it stops at the next packet or frame.
  decoder_->StopRequest().cancel = true;
  for (QueuedFrame& queued : queue_) spare_.push_back(std::move(queued.frame));
  queue_.clear();
  wake_.notify_all();
}

std::unique_ptr<MovieFrame> MoviePlayer::TakeDueFrame() {
  std::lock_guard<std::mutex> lock(mutex_);
  long long position = MovieClockPosition(&clock_, counter_());
  std::unique_ptr<MovieFrame> due;
  while (!queue_.empty() && (queue_.front().forced || queue_.front().frame->ms <= position)) {
    if (due) spare_.push_back(std::move(due));
    due = std::move(queue_.front().frame);
    queue_.pop_front();
  }
  if (due) {
    lastTakenMs_ = due->ms;
    wake_.notify_all();
  }
  if (queue_.empty() && !ended_ && !seekFramePending_ && position - lastTakenMs_ > CatchUpMs) {
    RequestSeek(position);
  }
  return due;
}

void MoviePlayer::ReturnFrame(std::unique_ptr<MovieFrame> frame) {
  if (!frame) return;
  std::lock_guard<std::mutex> lock(mutex_);
  spare_.push_back(std::move(frame));
}

std::unique_ptr<MovieFrame> MoviePlayer::SpareFrame() {
  if (spare_.empty()) return std::make_unique<MovieFrame>();
  std::unique_ptr<MovieFrame> frame = std::move(spare_.back());
  spare_.pop_back();
  return frame;
}

void MoviePlayer::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!quit_) {
    bool seeking = seekPending_;
    if (!seeking && (ended_ || queue_.size() >= maxQueued_)) {
      wake_.wait(lock);
      continue;
    }
    seekPending_ = false;
    long long target = seekMs_;
    unsigned generation = generation_;
    decoder_->StopRequest().cancel = false;
    std::unique_ptr<MovieFrame> frame = SpareFrame();
    lock.unlock();
    bool decoded = seeking ? decoder_->SeekTo(target, frame.get()) : decoder_->DecodeNext(frame.get());
    lock.lock();
    if (quit_) break;
    if (generation != generation_) {
      spare_.push_back(std::move(frame));
      continue;
    }
    if (seeking) seekFramePending_ = false;
    if (decoded) {
      lastDecodedMs_ = frame->ms;
      queue_.push_back(QueuedFrame{std::move(frame), seeking});
      continue;
    }
    spare_.push_back(std::move(frame));
    ended_ = true;
    // Decoding ran to the end of the track: its true length is known now.
    if (!seeking && lastDecodedMs_ >= 0) {
      MovieClockSetDuration(&clock_, lastDecodedMs_ + frameMs_, counter_());
    }
    if (seeking) lastDecodedMs_ = -1;
  }
  workEnded_ = true;
  wake_.notify_all();
}

namespace {

// An open under way on its own thread, shared with the thread that waits for it.
struct OpenJob {
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  bool opened = false;
  std::unique_ptr<MovieDecoder> decoder = std::make_unique<MovieDecoder>();
  MovieFrame first;
};

}  // namespace

std::unique_ptr<MovieDecoder> OpenMovieWithin(const std::string& path, MovieFrame* first) {
  auto job = std::make_shared<OpenJob>();
  std::thread([job, path] {
    const bool opened = job->decoder->Open(path, &job->first);
    std::lock_guard<std::mutex> lock(job->mutex);
    job->opened = opened;
    job->finished = true;
    job->done.notify_all();
  }).detach();
  std::unique_lock<std::mutex> lock(job->mutex);
  if (!job->done.wait_for(lock, std::chrono::milliseconds(MovieOpenLimitMs),
                          [&job] { return job->finished; })) {
    // The open ends at its next check, without a log line of its own.
    job->decoder->StopRequest().close = true;
    WriteLog("Movie \"" + path + "\" not played: " + MovieOpenTooLong(MovieOpenLimitMs));
    return nullptr;
  }
  if (!job->opened) return nullptr;
  *first = std::move(job->first);
  return std::move(job->decoder);
}
