// Playback clock and play commands; owner of the play state.
#include "viewer/playback.h"

#include "pattern/records.h"
#include "platform/movie.h"
#include "platform/sound.h"

// Play state: written by the play commands and the clock; Playing, MusicStarted, MovieStarted
// and MusicStartSample also by the pattern reset. Never reset as a whole.
int Playing = 0;
double StartTime = 0.0;
int ScrollPos = 0;
int ScrollPosRaw = 0;
int BeatFrame16 = 0;
double SweepX1 = 0.0;
double SweepX2 = 0.0;
int MeasureNow = 0;
int SelectedMeasure = 0;
int BpmChangeIndex = 0;
int MusicStarted = 0;
int MovieStarted = 0;
int MusicStartSample = 0;

void StopPlayback() {
  Playing = 0;
  StopSoundHandle(BgmSound);
  MusicStarted = 0;
  if (PlayHeader.hasBga == 1) {
    MovieStarted = 0;
    PauseMovie(BgaGraph.handle);
  }
}

// TODO(playback issue)
void ResetPlaybackClock() {}
void UpdatePlaybackClock() {}
void TogglePlay() {}
void PlayFromMeasure() {}
void StartMusicWhenDue() {}
