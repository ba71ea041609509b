// The pictures a load refuses, and the log line that says why.
#include "platform/picture_size.h"

// Checks in order: unknown format, unsized header, then the size; only when the size passes does
// the header's own refusal, possibly empty, come back. Empty means the picture may load.
std::string PictureRefusal(const PictureHeader& header, int maxWidth, int maxHeight) {
  if (header.format == PictureFormat::Unknown) return "is not a picture format the viewer reads";
  if (!header.sized) return "has a header cut short or malformed, so its size cannot be read";
  std::string refusal = PictureSizeRefusal(header.width, header.height, maxWidth, maxHeight);
  return refusal.empty() ? header.refusal : refusal;
}

std::string PictureSizeRefusal(std::int64_t width, std::int64_t height, int maxWidth, int maxHeight) {
  char reason[160];
  if (width > maxWidth || height > maxHeight) {
    std::snprintf(reason, sizeof reason,
                  "declares %lld x %lld pixels, more than the largest texture (%d x %d)",
                  static_cast<long long>(width), static_cast<long long>(height), maxWidth, maxHeight);
    return reason;
  }
  // Both sides passed the int limits above, so the product fits in 64 bits.
  if (width * height > MaxPicturePixels) {
    std::snprintf(reason, sizeof reason, "declares %lld x %lld pixels, more than %lld pixels",
                  static_cast<long long>(width), static_cast<long long>(height),
                  static_cast<long long>(MaxPicturePixels));
    return reason;
  }
  return {};
}

// Refusals begin with a verb to follow "it", e.g. Picture "a.png" not loaded: it is not a picture
// format the viewer reads
std::string RefusedPictureLogLine(const std::string& path, const std::string& refusal) {
  return "Picture \"" + path + "\" not loaded: it " + refusal;
}
