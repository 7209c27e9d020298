#pragma once
// UTF-8 and UTF-16 converted into each other as Windows converts them
// (MultiByteToWideChar and WideCharToMultiByte with CP_UTF8 and no error
// flags): what is ill-formed becomes U+FFFD rather than an error. For text
// that other programs wrote the Windows way: Sondel's INI files, registry
// values. Needs nothing but the standard library, so that the Windows
// platform layer can use it when built on its own.

#include <string>
#include <string_view>

namespace tornavel {

inline bool isHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
inline bool isLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Each ill-formed sequence (maximal subpart) becomes U+FFFD.
std::u16string utf8ToUtf16(std::string_view utf8);

// An unpaired surrogate becomes U+FFFD.
std::string utf16ToUtf8(std::u16string_view utf16);

}  // namespace tornavel
