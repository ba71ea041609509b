// Movies shown through graph handles: drawing the graph shows the movie's current frame.
// The movie's own sound track is not played.
#pragma once
#include <string>

// Opens a movie file (AVI, MP4/MOV, Matroska/WebM, Ogg, ASF/WMV, MPEG-PS, MPEG-TS, FLV or GIF,
// any codec FFmpeg reads) as a graph handle; -1 on failure, also when FFmpeg's movie libraries
// cannot be loaded (the first open tries, the log says why). A movie whose pictures are larger
// than pictures may be, or that holds too many streams, is refused or stops where it breaks the
// limit; the log names the file and the reason.
// GetGraphSize reports the movie's frame size; DeleteGraph releases it.
int OpenMovieGraph(const std::string& path);
// Plays from the current position; timed by the millisecond counter.
int PlayMovie(int graph);
// Pauses at the current position.
int PauseMovie(int graph);
// Moves to a position in milliseconds from the start.
int SeekMovie(int graph, int ms);
// The current position in milliseconds, -1 for an invalid handle.
int TellMovie(int graph);
// 1 while playing, 0 when stopped, paused or at its end, -1 for an invalid handle.
int GetMovieState(int graph);
