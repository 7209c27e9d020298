#pragma once
// A registry value's data as text, made the same way whether the value comes
// from Windows' own registry or from the system.reg of a Wine prefix. Needs
// nothing but the standard library, so that the Windows platform layer can
// use it when it is built on its own.

#include <string>
#include <string_view>

namespace tornavel::settings {

// The registry types the text depends on, numbered as Windows numbers them.
inline constexpr unsigned kRegSz = 1;
inline constexpr unsigned kRegExpandSz = 2;
inline constexpr unsigned kRegBinary = 3;
inline constexpr unsigned kRegDword = 4;

// One value as stored: the registry type and its raw bytes (strings as
// UTF-16LE with their terminating NUL, as Windows stores them).
struct RegValue {
  unsigned type = 0;  // REG_SZ = 1, REG_EXPAND_SZ = 2, REG_BINARY = 3, REG_DWORD = 4, REG_MULTI_SZ = 7 ...
  std::string data;
};

// Data of `type` as the registry accessor reads it into text (see
// RegistryKey::readString). The data need not be well formed: a string need
// not end with a NUL nor hold whole characters (an unpaired surrogate reads
// as U+FFFD, as Windows converts it), a DWORD may be short.
std::string regValueAsText(unsigned type, std::string_view data);

inline std::string regValueAsText(const RegValue& value) { return regValueAsText(value.type, value.data); }

}  // namespace tornavel::settings
