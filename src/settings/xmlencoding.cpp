#include "settings/xmlencoding.h"

#include <libxml/encoding.h>

#include <mutex>

namespace tornavel::settings {
namespace {

// 0x80 to 0x9F; the rest of the code page is Latin-1.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

int toUtf8(unsigned char* out, int* outlen, const unsigned char* in, int* inlen) {
  const Converted c = windows1252ToUtf8(in, static_cast<std::size_t>(*inlen), out, static_cast<std::size_t>(*outlen));
  *inlen = static_cast<int>(c.consumed);
  *outlen = static_cast<int>(c.written);
  return *outlen;
}

}  // namespace

Converted windows1252ToUtf8(const unsigned char* in, std::size_t inLength, unsigned char* out,
                            std::size_t outCapacity) {
  Converted c{0, 0};
  for (; c.consumed < inLength; ++c.consumed) {
    const unsigned char b = in[c.consumed];
    const char16_t u = b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : b;
    const std::size_t need = u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
    if (outCapacity - c.written < need) break;
    unsigned char* o = out + c.written;
    if (need == 1) {
      o[0] = static_cast<unsigned char>(u);
    } else if (need == 2) {
      o[0] = static_cast<unsigned char>(0xC0 | (u >> 6));
      o[1] = static_cast<unsigned char>(0x80 | (u & 0x3F));
    } else {
      o[0] = static_cast<unsigned char>(0xE0 | (u >> 12));
      o[1] = static_cast<unsigned char>(0x80 | ((u >> 6) & 0x3F));
      o[2] = static_cast<unsigned char>(0x80 | (u & 0x3F));
    }
    c.written += need;
  }
  return c;
}

void registerWindows1252Encoding() {
  static std::once_flag once;
  std::call_once(once, [] {
    // libxml2 keeps the handler, under its name in capitals, for the life of
    // the process; the program only ever reads, so there is no output side.
    xmlNewCharEncodingHandler("windows-1252", toUtf8, nullptr);
    xmlAddEncodingAlias("WINDOWS-1252", "CP1252");
  });
}

}  // namespace tornavel::settings
