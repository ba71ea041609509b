// gen_chartfile <source.ckl> <out.ckl> [cp932-crlf]: writes a demo chart into the program folder:
// as it stands (UTF-8, LF line ends), or converted to Shift-JIS (code page 932) with CR LF line
// ends, the encoding and line ends of charts written on older systems. Our sources stay UTF-8.
#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Converts UTF-8 text to CP932; false when a character has no CP932 form.
bool ToCp932(const std::string& text, std::string* out) {
  iconv_t converter = iconv_open("CP932", "UTF-8");
  if (converter == reinterpret_cast<iconv_t>(-1)) return false;
  std::string input = text;
  char* in = input.data();
  size_t inLeft = input.size();
  out->assign(input.size() * 2 + 16, '\0');
  char* outPtr = out->data();
  size_t outLeft = out->size();
  bool ok = iconv(converter, &in, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1);
  iconv_close(converter);
  out->resize(out->size() - outLeft);
  return ok && inLeft == 0;
}

}  // namespace

int main(int argc, char** argv) {
  bool cp932 = argc == 4 && std::strcmp(argv[3], "cp932-crlf") == 0;
  if (argc != 3 && !cp932) {
    std::fprintf(stderr, "usage: gen_chartfile <source.ckl> <out.ckl> [cp932-crlf]\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) {
    std::fprintf(stderr, "gen_chartfile: cannot read %s\n", argv[1]);
    return 1;
  }
  std::string out = text;
  if (cp932) {
    std::string crlf;
    for (char c : text) {
      if (c == '\r') continue;
      if (c == '\n') crlf += '\r';
      crlf += c;
    }
    if (!ToCp932(crlf, &out)) {
      std::fprintf(stderr, "gen_chartfile: %s has text without a CP932 form\n", argv[1]);
      return 1;
    }
  }
  std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
  file.write(out.data(), static_cast<std::streamsize>(out.size()));
  if (!file.good()) {
    std::fprintf(stderr, "gen_chartfile: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
