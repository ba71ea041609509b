// corvana-lisk: the chart viewer.
#include "viewer/startup.h"

int main() { return RunViewer(); }
