// Position and end of a playing movie from the millisecond counter.
#include "platform/sdl/movie_clock.h"

#include <algorithm>

long long MovieClockPosition(MovieClock* clock, int now) {
  if (!clock->playing) return clock->startMs;
  // The counter difference is taken modulo 2^31, so a wrapped counter still counts forward:
  // startCounter 0x7FFFFFF0 and now 0x10 give 0x20, that is 32 ms.
  unsigned elapsed =
      (static_cast<unsigned>(now) - static_cast<unsigned>(clock->startCounter)) & 0x7FFFFFFFu;
  long long position = clock->startMs + elapsed;
  if (clock->durationMs >= 0 && position >= clock->durationMs) {
    // Rebasing to the end here makes every later call return durationMs without recomputing
    // elapsed time.
    clock->startMs = clock->durationMs;
    clock->startCounter = now;
    clock->playing = false;
    return clock->durationMs;
  }
  return position;
}

void MovieClockPlay(MovieClock* clock, int now) {
  if (clock->playing) return;
  clock->startCounter = now;
  clock->playing = true;
  MovieClockPosition(clock, now);
}

void MovieClockPause(MovieClock* clock, int now) {
  clock->startMs = MovieClockPosition(clock, now);
  clock->startCounter = now;
  clock->playing = false;
}

void MovieClockSeek(MovieClock* clock, long long ms, int now) {
  ms = std::max(ms, 0LL);
  if (clock->durationMs >= 0) ms = std::min(ms, clock->durationMs);
  clock->startMs = ms;
  clock->startCounter = now;
  MovieClockPosition(clock, now);
}

void MovieClockSetDuration(MovieClock* clock, long long ms, int now) {
  long long position = MovieClockPosition(clock, now);
  // With a position of 5000 and a found length of 4000, the length becomes 5000; a negative ms
  // becomes at least 0.
  clock->durationMs = std::max({ms, position, 0LL});
  // Stops a running clock that now sits at its new end.
  MovieClockPosition(clock, now);
}
