// The millisecond counter.
#pragma once

// Milliseconds since the platform started, monotonic, kept to 31 bits (wraps to 0 after ~24.8 days).
int GetMilliseconds();
