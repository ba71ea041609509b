// Reading of the configuration file.
#include "viewer/config.h"

#include <cstring>
#include <string_view>

#include "pattern/pattern.h"
#include "platform/files.h"

namespace {

unsigned char ToFlag(std::string_view value) { return TextToInt(value) != 0 ? 1 : 0; }

// Keys match exactly as written, with no trimming, so "resolution = 2" sets nothing; unknown keys
// are ignored, and a key given twice keeps its last value.
void ApplyConfigKey(std::string_view key, std::string_view value) {
  if (key == "resolution") ViewerConfig.resolution = TextToDouble(value);
  else if (key == "colormode") ViewerConfig.colormode = TextToInt(value);
  else if (key == "aspect") ViewerConfig.aspect = TextToDouble(value);
  else if (key == "windowed") ViewerConfig.windowed = ToFlag(value);
  else if (key == "loadgraphicforselect") ViewerConfig.loadgraphicforselect = ToFlag(value);
  else if (key == "loadpreviewforselect") ViewerConfig.loadpreviewforselect = ToFlag(value);
  else if (key == "loadpreviewatonce") ViewerConfig.loadpreviewatonce = ToFlag(value);
  else if (key == "background") ViewerConfig.background = ToFlag(value);
  else if (key == "outputlog") ViewerConfig.outputlog = ToFlag(value);
}

}  // namespace

void ReadConfigFile() {
  // Defaults come first, so any key the file leaves out keeps its default.
  ResetSettings();
  const int file = OpenTextFile("./config.ini");
  char buffer[TextLineMax + 1] = {};
  while (TextFileAtEnd(file) == 0) {
    if (ReadTextLine(file, buffer) != 0) break;
    // Terminates the text even when the line filled the whole buffer, so strlen stays inside it.
    buffer[TextLineMax] = 0;
    const std::string_view line(buffer, std::strlen(buffer));
    // Split at the first '=', so the value may hold further '='s: "aspect=1.5" gives key "aspect"
    // and value "1.5".
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;  // also the empty line
    ApplyConfigKey(line.substr(0, equals), line.substr(equals + 1));
  }
  CloseTextFile(file);
}
