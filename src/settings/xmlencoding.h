#pragma once
// Microsip may declare its catalogue in the Windows code page. Where libxml2
// is built without iconv (the Windows build) it does not know that encoding,
// so the program teaches it.

#include <cstddef>

namespace tornavel::settings {

struct Converted {
  std::size_t consumed;  // input bytes taken
  std::size_t written;   // output bytes produced
};

// Windows-1252 to UTF-8, as many whole characters as fit in `outCapacity`.
// The five bytes the code page leaves undefined become the control
// characters of the same number, as Windows' own converter makes them.
Converted windows1252ToUtf8(const unsigned char* in, std::size_t inLength, unsigned char* out, std::size_t outCapacity);

// Registers "windows-1252" (and "cp1252") with libxml2's parser. Once.
void registerWindows1252Encoding();

}  // namespace tornavel::settings
