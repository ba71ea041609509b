// Text files read line by line, converted to UTF-8 when opened.
#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/files.h"

namespace {

struct OpenFile {
  bool open = false;
  std::string text;  // the whole file in UTF-8
  size_t position = 0;
};

// Open text files; slot i is handle i + 1. Written by OpenTextFile and CloseTextFile.
std::vector<OpenFile> OpenFiles;

OpenFile* Find(int file) {
  if (file < 1 || static_cast<size_t>(file) > OpenFiles.size()) return nullptr;
  OpenFile& f = OpenFiles[static_cast<size_t>(file) - 1];
  return f.open ? &f : nullptr;
}

// Length of the UTF-8 sequence starting at s[i], 0 when it is not a valid one.
size_t Utf8SequenceLength(const std::string& s, size_t i) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
  if (n == 0 || i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k)
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 0;
  if (n == 2 && c < 0xC2) return 0;  // overlong
  if (n == 3) {
    unsigned char c1 = static_cast<unsigned char>(s[i + 1]);
    if ((c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 >= 0xA0)) return 0;  // overlong, surrogate
  }
  if (n == 4) {
    unsigned char c1 = static_cast<unsigned char>(s[i + 1]);
    if ((c == 0xF0 && c1 < 0x90) || c > 0xF4 || (c == 0xF4 && c1 >= 0x90)) return 0;
  }
  return n;
}

bool IsValidUtf8(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    size_t n = Utf8SequenceLength(s, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

// Converts bytes from `encoding` to UTF-8; a byte that does not convert becomes "?".
std::string ConvertToUtf8(const std::string& bytes, const char* encoding) {
  iconv_t cd = iconv_open("UTF-8", encoding);
  if (cd == reinterpret_cast<iconv_t>(-1)) return bytes;
  std::string out;
  std::vector<char> chunk(4096);
  char* in = const_cast<char*>(bytes.data());
  size_t inLeft = bytes.size();
  while (inLeft > 0) {
    char* outPtr = chunk.data();
    size_t outLeft = chunk.size();
    size_t r = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    out.append(chunk.data(), chunk.size() - outLeft);
    if (r == static_cast<size_t>(-1)) {
      if (errno == E2BIG) continue;
      // EILSEQ or EINVAL (truncated at the end): skip one byte (two for UTF-16).
      size_t skip = (std::strncmp(encoding, "UTF-16", 6) == 0) ? 2 : 1;
      skip = skip < inLeft ? skip : inLeft;
      in += skip;
      inLeft -= skip;
      out += '?';
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  iconv_close(cd);
  return out;
}

std::string DecodeText(const std::string& raw) {
  auto starts = [&](const char* bom, size_t n) { return raw.size() >= n && std::memcmp(raw.data(), bom, n) == 0; };
  if (starts("\xEF\xBB\xBF", 3)) return raw.substr(3);
  if (starts("\xFF\xFE", 2)) return ConvertToUtf8(raw.substr(2), "UTF-16LE");
  if (starts("\xFE\xFF", 2)) return ConvertToUtf8(raw.substr(2), "UTF-16BE");
  if (IsValidUtf8(raw)) return raw;
  // CP932 rather than SHIFT_JIS: the latter rejects common characters such as circled digits.
  return ConvertToUtf8(raw, "CP932");
}

// Reads a regular file whole; false for a missing file, a folder or a read error.
bool ReadWholeFile(const std::string& path, std::string* out) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info;
  bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  char chunk[65536];
  while (ok) {
    ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    out->append(chunk, static_cast<size_t>(n));
  }
  close(fd);
  return ok;
}

}  // namespace

int OpenTextFile(const std::string& path) {
  std::string raw;
  if (!ReadWholeFile(path, &raw)) return 0;
  OpenFile file{true, DecodeText(raw), 0};
  for (size_t i = 0; i < OpenFiles.size(); ++i) {
    if (!OpenFiles[i].open) {
      OpenFiles[i] = std::move(file);
      return static_cast<int>(i) + 1;
    }
  }
  OpenFiles.push_back(std::move(file));
  return static_cast<int>(OpenFiles.size());
}

int TextFileAtEnd(int file) {
  const OpenFile* f = Find(file);
  if (!f) return -1;
  return f->position >= f->text.size() ? 1 : 0;
}

int ReadTextLine(int file, char* buffer) {
  buffer[0] = '\0';
  OpenFile* f = Find(file);
  if (!f) return -1;
  const std::string& s = f->text;
  size_t i = f->position;
  size_t length = 0;
  // A full buffer ends the read before the terminator is looked at: after a line of exactly
  // 255 bytes, its line end comes back as an empty line.
  while (i < s.size() && length < static_cast<size_t>(TextLineMax)) {
    char c = s[i];
    if (c == '\0') {
      ++i;
      break;
    }
    if (c == '\n') {
      ++i;
      break;
    }
    if (c == '\r' && i + 1 < s.size() && s[i + 1] == '\n') {
      i += 2;
      break;
    }
    // A character that does not fit whole is left for the next read.
    size_t n = Utf8SequenceLength(s, i);
    if (n == 0) n = 1;
    if (length + n > static_cast<size_t>(TextLineMax)) break;
    std::memcpy(buffer + length, s.data() + i, n);
    length += n;
    i += n;
  }
  buffer[length] = '\0';
  f->position = i;
  return 0;
}

void CloseTextFile(int file) {
  OpenFile* f = Find(file);
  if (!f) return;
  *f = OpenFile{};
}
