// The playback clock and the play commands.
#pragma once

// Play state; written by the play commands and the clock, Playing and the music flags also by
// the pattern reset. Values keep their last state while stopped; ResetPlayState zeroes them.
extern int Playing;            // 1 while a chart plays
extern double StartTime;       // ms of the counter at which the music's position zero is due
extern int ScrollPos;          // scroll ticks under the sweep; -99999 from a play key until the next update
extern int ScrollPosRaw;       // ticks shown by the status line
extern int BeatFrame16;        // 0..15, animation cell of the note sheets
extern double SweepX1;         // design x of the upper sweep line
extern double SweepX2;         // design x of the lower sweep line
extern int MeasureNow;         // 1-based measure under the sweep, <= 0 in the lead-in
extern int SelectedMeasure;    // measure whose pair is shown; 0 at start-up
extern int BpmChangeIndex;     // BpmTable index of the tempo in force
extern int MusicStarted;       // the music has been started in this play
extern int MovieStarted;       // the movie has been started in this play
extern int MusicStartSample;   // sample frames at 44100 per second where the music starts; 0: the top

// Every play state value back to 0 (start-up).
void ResetPlayState();
// The play end of ResetPatternData (registered at start-up): StopPlayback, then MusicStartSample 0.
void EndPlayForPatternReset();

void ResetPlaybackClock();
void UpdatePlaybackClock();
void TogglePlay();
void PlayFromMeasure();
// Ends a play: Playing 0, music stopped, MusicStarted 0; with a movie MovieStarted 0 and paused.
void StopPlayback();
// Starts the music once its time has come; run by the viewer screen's drawing.
void StartMusicWhenDue();
