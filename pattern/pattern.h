// Reading pattern files, the pattern list and the chart statistics.
#pragma once
#include <string>

// Full load of "./patterns/" + name for play, media included; returns the seconds it took.
double LoadPattern(std::string name);
// Reads "./patterns/" + name again without touching music, movie, background or header image.
void ReloadPatternWithoutMedia(std::string name);
// Reads the select-screen header of "./patterns/" + name into SelectHeader and the preview.
void ReadPatternHeader(std::string name);
// Lists "./patterns/*.ckl" into PatternFileNames and prepares SelectHeader (and HeaderCache).
void BuildPatternList();
// Releases the previews the HeaderCache entries own (never NullImage's, never twice).
void ReleaseCachedPreviews();
// Total combo and theoretical score of the loaded chart.
void ComputeComboAndMaxScore();
// timeMs and scrollTick of every tempo change.
void ComputeTempoTimes();
