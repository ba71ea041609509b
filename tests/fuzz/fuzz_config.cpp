// Arbitrary bytes as "./config.ini" through ReadConfigFile.
#include <cmath>
#include <cstdint>

#include "fuzz_work_folder.h"
#include "viewer/config.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Done once per run, so every input's "./config.ini" is written inside one fresh folder with
  // "patterns/", not in the folder the fuzzer started in.
  EnterFuzzFolder();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  WriteFuzzFile("config.ini", data, size);
  ReadConfigFile();
  const ViewerConfigValues& c = ViewerConfig;
  // Whatever the bytes say, the read must leave resolution and aspect finite and SpeedMul at
  // exactly 1.0.
  if (!std::isfinite(c.resolution) || !std::isfinite(c.aspect) || SpeedMul != 1.0) __builtin_trap();
  // Each of these flags must come out as 0 or 1; any other value traps.
  for (unsigned char flag : {c.windowed, c.loadgraphicforselect, c.loadpreviewforselect, c.loadpreviewatonce,
                             c.background, c.outputlog})
    if (flag > 1) __builtin_trap();
  return 0;
}
