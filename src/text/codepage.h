#pragma once
// Sondel's INI files, the database login, statement text and the bytes of
// text columns all come and go in the workstation's ANSI code page, while
// everything inside the program is UTF-8. On Windows that is the code page
// the system is set to (CP_ACP), as for every other program there; elsewhere,
// with no system to ask, Windows-1252, the code page of the Spanish-language
// Windows the business runs. The database path goes in it on Windows only:
// elsewhere file names are in the locale's encoding.

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tornavel {

class Secret;

// Plain ASCII reads the same in the ANSI code page and in UTF-8: most names
// are, and they need no conversion at all. Eight bytes at a time: every text
// column of a list passes here, row by row.
inline bool isAscii(std::string_view text) {
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, sizeof word);
    if (word & 0x8080808080808080u) return false;
  }
  for (; i < text.size(); ++i)
    if (static_cast<unsigned char>(text[i]) >= 0x80) return false;
  return true;
}

// ANSI code page bytes to UTF-8. Never fails: the bytes the code page leaves
// undefined (in Windows-1252 0x81, 0x8D, 0x8F, 0x90, 0x9D) become the control
// characters of the same number, as MultiByteToWideChar does.
std::string ansiToUtf8(std::string_view ansi);
// The same, appended to `out`: a list of thousands of names is read into one
// buffer, not into a string of its own for each.
void ansiToUtf8(std::string_view ansi, std::string& out);

// UTF-8 to the ANSI code page. Never fails: a character the code page lacks,
// or a malformed byte, becomes "?", as WideCharToMultiByte does by default.
std::string utf8ToAnsi(std::string_view utf8);
#ifdef _WIN32
// The same, appended straight to `out`, for a password: no buffer between
// the two keeps a copy.
void utf8ToAnsi(std::string_view utf8, Secret& out);
#endif

// Text that may come in either: bytes that are valid UTF-8 are kept as they
// are, anything else is taken as the ANSI code page.
std::string utf8OrAnsiToUtf8(std::string_view bytes);

#ifdef _WIN32
// UTF-8 to and from the UTF-16 the Windows API takes. Never fails: malformed
// UTF-8, or a lone surrogate, becomes U+FFFD.
std::wstring utf8ToWide(std::string_view utf8);
std::string wideToUtf8(std::wstring_view wide);
#endif

#ifndef _WIN32
// Text the locale's encoding cannot hold: a character it lacks (ASCII, under
// the C locale that cron and minimal containers run in), or bytes that are
// not UTF-8 at all. A substitute would name another file, or send another
// password, without a word.
class NotInLocale : public std::runtime_error {
 public:
  NotInLocale(std::string character, std::string codeset);
  // The first character at fault, in UTF-8; empty when the bytes are not UTF-8.
  const std::string& character() const { return character_; }
  // The locale's encoding, as the C library names it.
  const std::string& codeset() const { return codeset_; }
  // The refusal in Spanish, about `subject` ("la contraseña"), with the way
  // out; the character is named unless `secret`.
  std::string explain(const std::string& subject, bool secret) const;

 private:
  std::string character_;
  std::string codeset_;
};

// UTF-8 to the encoding of the C library's current locale, in which the file
// system names files and the Firebird client reads a connection string.
// Throws NotInLocale for what the encoding cannot hold.
std::string utf8ToLocale(std::string_view utf8);
// The same, appended straight to `out`, for a password: no converter's buffer
// keeps a copy, and on a refusal `out` is left as it was.
void utf8ToLocale(std::string_view utf8, Secret& out);
#endif

}  // namespace tornavel
