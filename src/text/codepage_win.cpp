// Text conversion on Windows: the workstation's own ANSI code page, through
// the system's converters, as every other program on it reads and writes
// Sondel's files and talks to the Firebird client. No iconv there.
#include "text/codepage.h"

#include <windows.h>

#include <stdexcept>

#include "text/secret.h"

namespace tornavel {
namespace {

// Asks the API twice: with no output buffer it returns the count of UTF-16 units needed, then the
// second call fills a string of exactly that size. Empty input returns first because the API
// answers 0 for a zero length, the same value it gives on failure.
std::wstring toWide(UINT codePage, DWORD flags, std::string_view bytes) {
  if (bytes.empty()) return {};
  const int size = static_cast<int>(bytes.size());
  const int n = MultiByteToWideChar(codePage, flags, bytes.data(), size, nullptr, 0);
  if (n <= 0) throw std::runtime_error("MultiByteToWideChar failed");
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(codePage, flags, bytes.data(), size, wide.data(), n);
  return wide;
}

// The reverse of toWide, with the same measure-then-fill pair. The two null arguments leave the
// substitute for a character the code page lacks to the system's default.
std::string fromWide(UINT codePage, std::wstring_view wide) {
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  const int n = WideCharToMultiByte(codePage, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  if (n <= 0) throw std::runtime_error("WideCharToMultiByte failed");
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(codePage, 0, wide.data(), size, out.data(), n, nullptr, nullptr);
  return out;
}

// Only measures, writing nothing: MB_ERR_INVALID_CHARS makes a malformed sequence return 0 instead
// of being replaced by U+FFFD.
bool isUtf8(std::string_view bytes) {
  return bytes.empty() || MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(),
                                              static_cast<int>(bytes.size()), nullptr, 0) > 0;
}

}  // namespace

std::string ansiToUtf8(std::string_view ansi) {
  if (isAscii(ansi)) return std::string(ansi);
  return fromWide(CP_UTF8, toWide(CP_ACP, 0, ansi));
}

void ansiToUtf8(std::string_view ansi, std::string& out) { out += ansiToUtf8(ansi); }

std::string utf8ToAnsi(std::string_view utf8) {
  if (isAscii(utf8)) return std::string(utf8);
  // Malformed UTF-8 becomes U+FFFD here, and "?" in the code page, as any
  // character the code page lacks.
  return fromWide(CP_ACP, toWide(CP_UTF8, 0, utf8));
}

void utf8ToAnsi(std::string_view utf8, Secret& out) {
  if (utf8.empty()) return;
  const int size = static_cast<int>(utf8.size());
  // The UTF-16 step in a buffer that wipes itself; never more units than bytes.
  Secret wide(utf8.size() * sizeof(wchar_t));
  // Kept outside the lambda because `wide` counts bytes, while WideCharToMultiByte below wants the
  // number of UTF-16 units.
  int units = 0;
  wide.appendWith([&](char* at, std::size_t room) {
    units = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, reinterpret_cast<wchar_t*>(at),
                                static_cast<int>(room / sizeof(wchar_t)));
    // Throwing here leaves `out` untouched, since nothing has been appended to it yet.
    if (units <= 0) throw std::runtime_error("MultiByteToWideChar failed");
    return static_cast<std::size_t>(units) * sizeof(wchar_t);
  });
  const auto* w = reinterpret_cast<const wchar_t*>(wide.data());
  const int n = WideCharToMultiByte(CP_ACP, 0, w, units, nullptr, 0, nullptr, nullptr);
  if (n <= 0) throw std::runtime_error("WideCharToMultiByte failed");
  // Checked before writing: with too little room the API would return 0, and appendWith would take
  // that as nothing to add, losing the text silently.
  if (static_cast<std::size_t>(n) > out.capacity() - out.size()) throw std::length_error("no room for the text");
  out.appendWith([&](char* at, std::size_t room) {
    return static_cast<std::size_t>(
        WideCharToMultiByte(CP_ACP, 0, w, units, at, static_cast<int>(room), nullptr, nullptr));
  });
}

std::wstring utf8ToWide(std::string_view utf8) {
  const int size = static_cast<int>(utf8.size());
  // An empty input or a failed count both end as an empty string here, where toWide would throw.
  const int n = size ? MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0) : 0;
  std::wstring wide(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), n);
  return wide;
}

std::string wideToUtf8(std::wstring_view wide) {
  const int size = static_cast<int>(wide.size());
  const int n = size ? WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr) : 0;
  std::string utf8(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), n, nullptr, nullptr);
  return utf8;
}

std::string utf8OrAnsiToUtf8(std::string_view bytes) {
  // UTF-8 is tried first because it is the stricter reading. The bytes D1 41 fail it, as 41 is no
  // continuation byte, so they are read in the ANSI code page; under Windows-1252 they give "ÑA".
  if (isAscii(bytes) || isUtf8(bytes)) return std::string(bytes);
  return ansiToUtf8(bytes);
}

}  // namespace tornavel
