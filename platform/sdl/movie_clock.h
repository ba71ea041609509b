// A movie's playing position, timed by the 31-bit millisecond counter. No locking of its own.
#pragma once

struct MovieClock {
  long long startMs = 0;      // the position when the counter read startCounter
  int startCounter = 0;       // the counter at the last play, pause or seek
  bool playing = false;
  long long durationMs = -1;  // -1 while the length is unknown: the position then grows unbounded
};

// The position in ms at counter value now (a wrap of the counter is taken as elapsed time);
// reaching the length stops the clock there.
long long MovieClockPosition(MovieClock* clock, int now);
// Runs the clock on from its position; at the end it stops again at once.
void MovieClockPlay(MovieClock* clock, int now);
// Holds the clock at its position.
void MovieClockPause(MovieClock* clock, int now);
// Moves to ms, clamped to 0 and to the length when known; a running clock keeps running.
void MovieClockSeek(MovieClock* clock, long long ms, int now);
// Sets the length found by decoding to the end; never below the position already reached, so
// the position never goes back.
void MovieClockSetDuration(MovieClock* clock, long long ms, int now);
