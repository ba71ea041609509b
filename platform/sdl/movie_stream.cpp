// The worker that decodes a movie ahead of its clock, and the hand-over of due frames.
#include "platform/sdl/movie_stream.h"

#include <algorithm>
#include <climits>

namespace {

// Frames decoded ahead of the clock: up to 4, fewer for large pictures so that the queue holds at
// most QueueBudgetBytes, but always one.
constexpr size_t MaxQueuedFrames = 4;
constexpr long long QueueBudgetBytes = 64LL * 1024 * 1024;
// When the frames run this far behind the clock (the graph was not drawn for a while, or the
// decoder is slower than the movie), the worker seeks to the clock instead of decoding through.
constexpr long long CatchUpMs = 1000;

size_t QueueLength(int width, int height) {
  const long long frameBytes = static_cast<long long>(width) * height * 3 / 2 + 1;
  return static_cast<size_t>(std::clamp<long long>(QueueBudgetBytes / frameBytes, 1, MaxQueuedFrames));
}

}  // namespace

MovieStream::MovieStream(std::unique_ptr<MovieDecoder> decoder, std::unique_ptr<MovieFrame> first,
                         int (*counter)())
    : decoder_(std::move(decoder)),
      counter_(counter),
      width_(decoder_->Width()),
      height_(decoder_->Height()),
      frameMs_(decoder_->FrameLengthMs()),
      maxQueued_(QueueLength(width_, height_)) {
  clock_.durationMs = decoder_->DurationMs();
  clock_.startCounter = counter_();
  lastDecodedMs_ = first->ms;
  queue_.push_back(QueuedFrame{std::move(first), true});
  worker_ = std::thread(&MovieStream::Work, this);
}

MovieStream::~MovieStream() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
  }
  // A seek or decode under way ends at the next packet or frame, a read at once.
  decoder_->StopRequest().close = true;
  wake_.notify_all();
  worker_.join();
}

void MovieStream::Play() {
  std::lock_guard<std::mutex> lock(mutex_);
  MovieClockPlay(&clock_, counter_());
}

void MovieStream::Pause() {
  std::lock_guard<std::mutex> lock(mutex_);
  MovieClockPause(&clock_, counter_());
}

void MovieStream::Seek(long long ms) {
  std::lock_guard<std::mutex> lock(mutex_);
  int now = counter_();
  MovieClockSeek(&clock_, ms, now);
  RequestSeek(MovieClockPosition(&clock_, now));
}

long long MovieStream::Tell() {
  std::lock_guard<std::mutex> lock(mutex_);
  return MovieClockPosition(&clock_, counter_());
}

int MovieStream::State() {
  std::lock_guard<std::mutex> lock(mutex_);
  MovieClockPosition(&clock_, counter_());
  return clock_.playing ? 1 : 0;
}

void MovieStream::RequestSeek(long long ms) {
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

std::unique_ptr<MovieFrame> MovieStream::TakeDueFrame() {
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

void MovieStream::ReturnFrame(std::unique_ptr<MovieFrame> frame) {
  if (!frame) return;
  std::lock_guard<std::mutex> lock(mutex_);
  spare_.push_back(std::move(frame));
}

std::unique_ptr<MovieFrame> MovieStream::SpareFrame() {
  if (spare_.empty()) return std::make_unique<MovieFrame>();
  std::unique_ptr<MovieFrame> frame = std::move(spare_.back());
  spare_.pop_back();
  return frame;
}

void MovieStream::Work() {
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
}
