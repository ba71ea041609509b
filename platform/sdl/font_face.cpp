// Font faces: fontconfig lookup and the rule that picks the bold face.
#include <fontconfig/fontconfig.h>

#include <cstdint>

#include "platform/sdl/font_internal.h"

namespace {
constexpr const char* DefaultFamily = "Noto Sans CJK JP";
}  // namespace

bool FindFaceFile(const std::string& family, int bold, FaceFile* face) {
  if (!FcInit()) return false;
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return false;
  const std::string& first = family.empty() ? std::string(DefaultFamily) : family;
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(first.c_str()));
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return false;
  FcChar8* file = nullptr;
  int index = 0;
  int weight = FC_WEIGHT_REGULAR;
  bool found = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file;
  if (found) {
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
    face->path = reinterpret_cast<const char*>(file);
    face->index = index;
    face->bold = weight >= FC_WEIGHT_DEMIBOLD ? 1 : 0;
  }
  FcPatternDestroy(match);
  return found;
}

void StopFaceLookup() { FcFini(); }

// Thickness grows with the display scale like the size does, so the rule compares the two:
// bold from 7/10 of the size on. At every scale this makes the 48/36 and 36/36 fonts bold and
// the 30/18 and 72/36 ones regular.
int IsBoldThickness(int size, int thickness) {
  return static_cast<int64_t>(thickness) * 10 >= static_cast<int64_t>(size) * 7 ? 1 : 0;
}
