#include "text/codepage.h"

#include <iconv.h>
#include <langinfo.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <stdexcept>
#include <utility>

#include "text/secret.h"

namespace tornavel {
namespace {

class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(::iconv_open(to, from)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1))
      throw std::runtime_error(std::string("iconv cannot convert from ") + from + " to " + to);
  }
  ~Converter() { ::iconv_close(cd_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts as much as it can; returns false and leaves `in` at the
  // offending input when iconv stops on a byte it cannot convert.
  bool convert(std::string_view& in, std::string& out) {
    ::iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    char buf[1024];
    while (srcLeft > 0) {
      char* dst = buf;
      std::size_t dstLeft = sizeof buf;
      const std::size_t r = ::iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
      out.append(buf, static_cast<std::size_t>(dst - buf));
      if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
        in = std::string_view(src, srcLeft);
        return false;
      }
    }
    in = {};
    return true;
  }

 private:
  iconv_t cd_;
};

std::size_t utf8SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 1;
}

}  // namespace

// Each thread opens its descriptors once, on first use, and keeps them:
// iconv_open is far dearer than converting one field, and a descriptor must
// not be shared between threads.
void ansiToUtf8(std::string_view ansi, std::string& out) {
  if (isAscii(ansi)) {
    out.append(ansi);
    return;
  }
  thread_local Converter conv("UTF-8", "WINDOWS-1252");
  out.reserve(out.size() + ansi.size());
  while (!conv.convert(ansi, out)) {
    // glibc refuses the undefined bytes; Windows maps them straight through.
    const auto b = static_cast<unsigned char>(ansi.front());
    out.push_back(static_cast<char>(0xC0 | (b >> 6)));
    out.push_back(static_cast<char>(0x80 | (b & 0x3F)));
    ansi.remove_prefix(1);
  }
}

std::string ansiToUtf8(std::string_view ansi) {
  std::string out;
  ansiToUtf8(ansi, out);
  return out;
}

namespace {

// UTF-8 to the converter's encoding; what the encoding lacks becomes "?".
std::string fromUtf8(Converter& conv, std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  while (!conv.convert(utf8, out)) {
    // Skip the lead byte and only the continuation bytes that really follow it.
    const std::size_t want = utf8SequenceLength(static_cast<unsigned char>(utf8.front()));
    std::size_t n = 1;
    while (n < want && n < utf8.size() && (static_cast<unsigned char>(utf8[n]) & 0xC0) == 0x80) ++n;
    // The control characters U+0081 and friends go back to their own bytes.
    if (n == 2) {
      const auto b0 = static_cast<unsigned char>(utf8[0]), b1 = static_cast<unsigned char>(utf8[1]);
      const unsigned cp = ((b0 & 0x1Fu) << 6) | (b1 & 0x3Fu);
      if ((b1 & 0xC0) == 0x80 && (cp == 0x81 || cp == 0x8D || cp == 0x8F || cp == 0x90 || cp == 0x9D)) {
        out.push_back(static_cast<char>(cp));
        utf8.remove_prefix(2);
        continue;
      }
    }
    out.push_back('?');
    utf8.remove_prefix(n);
  }
  return out;
}

}  // namespace

std::string utf8ToAnsi(std::string_view utf8) {
  if (isAscii(utf8)) return std::string(utf8);
  thread_local Converter conv("WINDOWS-1252", "UTF-8");
  return fromUtf8(conv, utf8);
}

std::string utf8OrAnsiToUtf8(std::string_view bytes) {
  if (isAscii(bytes)) return std::string(bytes);
  thread_local Converter check("UTF-8", "UTF-8");
  std::string out;
  std::string_view in = bytes;
  return check.convert(in, out) ? out : ansiToUtf8(bytes);
}

namespace {

// The well-formed UTF-8 character `text` begins with, or nothing: no stray
// or missing continuation bytes, no overlong form, no surrogate, nothing
// beyond U+10FFFF. Its code point goes to `cp`.
std::string_view utf8Character(std::string_view text, char32_t& cp) {
  const auto lead = static_cast<unsigned char>(text.front());
  const std::size_t n = utf8SequenceLength(lead);
  if (n == 1 || text.size() < n) return {};
  cp = lead & (0x7Fu >> n);
  for (std::size_t i = 1; i < n; ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if ((b & 0xC0) != 0x80) return {};
    cp = (cp << 6) | (b & 0x3Fu);
  }
  static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kLeast[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {};
  return text.substr(0, n);
}

// One character at a time through the C library's own conversion for the
// locale, each straight to `append`: iconv would pass the whole text through
// buffers of its own (the intermediate UCS-4 step), which outlive the call
// unwiped. Wide characters are UCS-4 here (glibc).
template <class Append>
void toLocale(std::string_view utf8, Append&& append) {
  // Asked at every call: a process starts in the C locale and takes the
  // user's only when the application object is made.
  const char* codeset = ::nl_langinfo(CODESET);
  std::mbstate_t state{};
  char buf[MB_LEN_MAX];
  struct Wipe {
    char* b;
    ~Wipe() { wipe(b, MB_LEN_MAX); }
  } wipeBuf{buf};
  while (!utf8.empty()) {
    char32_t cp = static_cast<unsigned char>(utf8.front());
    const std::string_view character = cp < 0x80 ? utf8.substr(0, 1) : utf8Character(utf8, cp);
    if (character.empty()) throw NotInLocale(std::string(), codeset);
    const std::size_t n = std::wcrtomb(buf, static_cast<wchar_t>(cp), &state);
    if (n == static_cast<std::size_t>(-1)) throw NotInLocale(std::string(character), codeset);
    append(buf, n);
    utf8.remove_prefix(character.size());
  }
}

}  // namespace

NotInLocale::NotInLocale(std::string character, std::string codeset)
    : std::runtime_error(character.empty() ? "text that is not UTF-8"
                                           : "a character the locale's encoding " + codeset + " cannot hold"),
      character_(std::move(character)),
      codeset_(std::move(codeset)) {}

std::string NotInLocale::explain(const std::string& subject, bool secret) const {
  const std::string wayOut =
      "; use una configuración regional UTF-8, por ejemplo LANG=C.UTF-8 (locale -a dice cuáles hay)";
  if (character_.empty()) return subject + " tiene bytes que no son texto UTF-8 válido" + wayOut;
  return subject + (secret ? " tiene un carácter " : " tiene «" + character_ + "», ") +
         "que la codificación de caracteres de la configuración regional (" + codeset_ + ") no puede representar" +
         wayOut;
}

std::string utf8ToLocale(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  toLocale(utf8, [&](const char* b, std::size_t n) { out.append(b, n); });
  return out;
}

void utf8ToLocale(std::string_view utf8, Secret& out) {
  const std::size_t before = out.size();
  try {
    toLocale(utf8, [&](const char* b, std::size_t n) { out.append(std::string_view(b, n)); });
  } catch (...) {
    out.truncate(before);
    throw;
  }
}

}  // namespace tornavel
