// TODO(pattern): placeholder definitions until the readers land; delete this file then.
#include "pattern/pattern.h"

double LoadPattern(std::string) { return 0.0; }
void ReloadPatternWithoutMedia(std::string) {}
void ReadPatternHeader(std::string) {}
void BuildPatternList() {}
void ReleaseCachedPreviews() {}
void ComputeComboAndMaxScore() {}
void ComputeTempoTimes() {}
