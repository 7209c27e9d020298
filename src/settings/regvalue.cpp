/*
 * Decodes a registry value's raw little-endian bytes by type: strings become UTF-8, DWORDs
 * unsigned decimal, everything else a hex list.
 */
#include "settings/regvalue.h"

#include <cstdint>

#include "text/utf16.h"

namespace tornavel::settings {

std::string regValueAsText(unsigned type, std::string_view data) {
  if (data.empty()) return {};
  // Going through unsigned char stops a byte such as 0xFF from sign-extending and spoiling the
  // shifts and digit lookups below.
  auto byteAt = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(data[i])); };
  switch (type) {
    case kRegSz:
    case kRegExpandSz: {
      std::u16string text;
      // An odd last byte is dropped, never read past.
      for (std::size_t i = 0; i + 1 < data.size(); i += 2) {
        const auto unit = static_cast<char16_t>(byteAt(i) | (byteAt(i + 1) << 8));
        if (unit == 0) break;
        text.push_back(unit);
      }
      return utf16ToUtf8(text);
    }
    case kRegDword: {
      // Shorter data reads as if padded with zero high bytes.
      std::uint32_t v = 0;
      // Bytes 34 12 give 0x1234, so "4660"; bytes after the fourth are ignored.
      for (std::size_t i = 0; i < 4 && i < data.size(); ++i) v |= byteAt(i) << (8 * i);
      return std::to_string(v);
    }
    // Bytes 0A FF give "0A,FF".
    default: {
      static constexpr char kDigits[] = "0123456789ABCDEF";
      std::string out;
      out.reserve(data.size() * 3);
      for (std::size_t i = 0; i < data.size(); ++i) {
        if (i) out.push_back(',');
        out.push_back(kDigits[byteAt(i) >> 4]);
        out.push_back(kDigits[byteAt(i) & 0xF]);
      }
      return out;
    }
  }
}

}  // namespace tornavel::settings
