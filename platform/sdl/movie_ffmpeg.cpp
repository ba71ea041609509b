// Placeholder until the movie module lands.
#include "platform/movie.h"
#include "platform/sdl/backend.h"

int OpenMovieGraph(const std::string&) { return -1; }
int PlayMovie(int) { return -1; }
int PauseMovie(int) { return -1; }
int SeekMovie(int, int) { return -1; }
int TellMovie(int) { return -1; }
int GetMovieState(int) { return -1; }
