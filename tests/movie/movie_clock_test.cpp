// The movie clock: position from the millisecond counter, pause, seek, the end, counter wrap.
#include "platform/sdl/movie_clock.h"

#include <gtest/gtest.h>

namespace {

// The operation a step applies before its checks; Tell applies none and only reads the position.
enum class Op { Tell, Play, Pause, Seek, SetDuration };

struct Step {
  Op op;
  // The same counter value goes to the operation and to the position query that follows it.
  int now;             // counter value of the step
  // Ignored by Tell, Play and Pause.
  long long arg;       // ms for Seek and SetDuration
  long long position;  // expected position after the step
  bool playing;        // expected running state after the step
};

// Takes the clock by value, so each test starts from its own copy. SCOPED_TRACE numbers the rows
// from 0, so a failure names its row.
void RunSteps(MovieClock clock, std::initializer_list<Step> steps) {
  int index = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE("step " + std::to_string(index++));
    switch (step.op) {
      case Op::Tell: break;
      case Op::Play: MovieClockPlay(&clock, step.now); break;
      case Op::Pause: MovieClockPause(&clock, step.now); break;
      case Op::Seek: MovieClockSeek(&clock, step.arg, step.now); break;
      case Op::SetDuration: MovieClockSetDuration(&clock, step.arg, step.now); break;
    }
    // The position is read at the step's own counter value, so each row checks the state just
    // after its operation.
    EXPECT_EQ(MovieClockPosition(&clock, step.now), step.position);
    EXPECT_EQ(clock.playing, step.playing);
  }
}

// A default clock with a 3000 ms length; the first row of each test shows it starts at position 0
// and not playing.
MovieClock ThreeSeconds() {
  MovieClock clock;
  clock.durationMs = 3000;
  return clock;
}

// Play at 1000 and Tell at 1500 give 500. Pause at 1700 holds 700 until Play at 6000, and 6100
// gives 800, so time spent paused is not counted.
TEST(MovieClock, PlayPauseAndSeekMoveThePosition) {
  RunSteps(ThreeSeconds(), {
                               {Op::Tell, 500, 0, 0, false},
                               {Op::Play, 1000, 0, 0, true},
                               {Op::Tell, 1500, 0, 500, true},
                               {Op::Play, 1600, 0, 600, true},  // playing again changes nothing
                               {Op::Pause, 1700, 0, 700, false},
                               {Op::Tell, 5000, 0, 700, false},
                               {Op::Play, 6000, 0, 700, true},
                               {Op::Tell, 6100, 0, 800, true},
                               {Op::Seek, 6100, 2500, 2500, true},  // a seek keeps it running
                               {Op::Tell, 6200, 0, 2600, true},
                               {Op::Pause, 6300, 0, 2700, false},
                               {Op::Seek, 7000, 1000, 1000, false},
                               {Op::Tell, 9000, 0, 1000, false},
                           });
}

// From 2900, Play at 100 gives 2999 at 199 and 3000 at 200. At 3000 playing is already false, so
// reading the position is what stops the clock at the end.
TEST(MovieClock, StopsAtTheEndAndStaysThere) {
  RunSteps(ThreeSeconds(), {
                               {Op::Seek, 0, 2900, 2900, false},
                               {Op::Play, 100, 0, 2900, true},
                               {Op::Tell, 199, 0, 2999, true},
                               {Op::Tell, 200, 0, 3000, false},
                               {Op::Tell, 5000, 0, 3000, false},
                               {Op::Play, 6000, 0, 3000, false},  // at the end play ends at once
                               {Op::Seek, 6000, 0, 0, false},
                               {Op::Play, 6000, 0, 0, true},
                               {Op::Tell, 6040, 0, 40, true},
                           });
}

// A seek to -10 lands on 0, and one to 5000 lands on 3000. Play at the end stays stopped, and a
// seek past the end while playing stops the clock too.
TEST(MovieClock, SeeksAreClampedToTheMovie) {
  RunSteps(ThreeSeconds(), {
                               {Op::Seek, 0, -10, 0, false},
                               {Op::Seek, 0, 5000, 3000, false},
                               {Op::Play, 0, 0, 3000, false},
                               {Op::Seek, 0, 1000, 1000, false},
                               {Op::Play, 10, 0, 1000, true},
                               {Op::Seek, 20, 99999, 3000, false},  // playing into the end stops
                           });
}

// Play at 0x7FFFFF00 and then 0x7FFFFFFF give 0xFF. The next reading, 0x10, gives 0x110, so 0x11
// ms passed: one step from 0x7FFFFFFF to 0, then 0x10 more.
TEST(MovieClock, CounterWrapCountsAsElapsedTime) {
  MovieClock clock = ThreeSeconds();
  clock.durationMs = -1;
  RunSteps(clock, {
                      {Op::Play, 0x7FFFFF00, 0, 0, true},
                      {Op::Tell, 0x7FFFFFFF, 0, 0xFF, true},
                      {Op::Tell, 0x10, 0, 0x110, true},
                      {Op::Pause, 0x20, 0, 0x120, false},
                  });
}

// With no length, a seek to 1000000 is kept as it is. A length of 8000 set at 5000 keeps 5000, and
// play stops on reaching 8000. A length of 1500 set at 2000 stops the clock at 2000, and a later
// seek to 50000 gives 2000, not 1500.
TEST(MovieClock, LengthFoundLaterNeverMovesThePositionBack) {
  MovieClock clock;  // length unknown
  RunSteps(clock, {
                      {Op::Seek, 0, 1000000, 1000000, false},  // nothing to clamp to yet
                      {Op::Seek, 0, 0, 0, false},
                      {Op::Play, 0, 0, 0, true},
                      {Op::Tell, 5000, 0, 5000, true},
                      {Op::SetDuration, 5000, 8000, 5000, true},
                      {Op::Tell, 8000, 0, 8000, false},
                      {Op::Seek, 8000, 1000, 1000, false},
                      {Op::Play, 8000, 0, 1000, true},
                      {Op::SetDuration, 9000, 1500, 2000, false},  // already past it: ends here
                      {Op::Tell, 12000, 0, 2000, false},
                      {Op::Seek, 12000, 50000, 2000, false},
                  });
}

}  // namespace
