// F3: the screenshot of the last presented frame.
#include <cmath>
#include <string>

#include "pattern/records.h"
#include "platform/graphics.h"
#include "viewer/commands.h"
#include "viewer/draw.h"
#include "viewer/notice.h"
#include "viewer/playback.h"
#include "viewer/startup.h"

namespace {

constexpr size_t TextLimit = 255;
constexpr const char* NoticeHead = "Save Screen Shot (Filename : ";
constexpr const char* NoticeTail = ")";

bool ForbiddenInFileName(unsigned char c) {
  switch (c) {
    case '\\': case '/': case ':': case '*': case '?': case '"': case '<': case '>': case '|':
      return true;
    default:
      return c < 0x20 || c == 0x7F;
  }
}

int TruncatedScreenWidth() {
  if (!(ScreenWidth > 0.0)) return 0;
  if (ScreenWidth >= 2147483647.0) return 2147483647;
  return static_cast<int>(ScreenWidth);
}

}  // namespace

std::string ScreenshotFileName(const std::string& title, int measure) {
  std::string safe = title;
  for (char& c : safe)
    if (ForbiddenInFileName(static_cast<unsigned char>(c))) c = '_';
  std::string suffix = FormatText("_%03d.jpg", measure);
  // The notice is the longer of the two texts ("./" + name, and head + name + tail): a title that
  // would push it past 255 bytes is shortened, the measure part is always kept whole.
  size_t room = TextLimit - std::string(NoticeHead).size() - std::string(NoticeTail).size() - suffix.size();
  return CutUtf8(safe, room) + suffix;
}

void TakeScreenshot() {
  SetDrawTarget(DrawTargetFront);
  std::string name = ScreenshotFileName(PlayHeader.title, SelectedMeasure);
  SaveScreenJpeg(0, 0, TruncatedScreenWidth(), ScreenHeight, "./" + name, 80);
  SetDrawTarget(DrawTargetBack);
  PostNotice(NoticeHead + name + NoticeTail);
}
