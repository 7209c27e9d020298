#pragma once
// What every fuzz target may assume and must verify. A broken rule aborts, so
// libFuzzer records the input and the replay test fails on it.

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace tornavel::fuzz {

[[noreturn]] inline void fail(const char* what, std::string_view detail = {}) {
  std::fprintf(stderr, "fuzz invariant broken: %s [%.*s]\n", what, static_cast<int>(detail.size()), detail.data());
  std::abort();
}

inline void require(bool ok, const char* what, std::string_view detail = {}) {
  if (!ok) fail(what, detail);
}

// Well-formed UTF-8 as the standard defines it: no overlongs, no surrogates,
// nothing above U+10FFFF. Returns the number of UTF-16 code units the text
// takes, or -1 when it is not well formed.
inline long utf16Units(std::string_view s) {
  long units = 0;
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    int need;
    unsigned char lo = 0x80, hi = 0xBF;
    if (b < 0x80) {
      need = 0;
    } else if (b >= 0xC2 && b <= 0xDF) {
      need = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
      need = 2;
      if (b == 0xE0) lo = 0xA0;
      if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      need = 3;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;
    } else {
      return -1;
    }
    for (int k = 1; k <= need; ++k) {
      if (i + k >= s.size()) return -1;
      const auto c = static_cast<unsigned char>(s[i + k]);
      if (c < lo || c > hi) return -1;
      lo = 0x80;
      hi = 0xBF;
    }
    units += need == 3 ? 2 : 1;
    i += static_cast<std::size_t>(need) + 1;
  }
  return units;
}

inline void requireUtf8(std::string_view s, const char* what) { require(utf16Units(s) >= 0, what, s); }

}  // namespace tornavel::fuzz
