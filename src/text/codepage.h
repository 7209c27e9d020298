#pragma once
// The workstation's ANSI code page is Windows-1252: Sondel's INI files, the
// database login, statement text and the bytes of text columns all come and
// go in it, while everything inside the program is UTF-8. The database path
// goes in it on Windows only: elsewhere file names are in the locale's
// encoding.

#include <string>
#include <string_view>

namespace tornavel {

// Windows-1252 bytes to UTF-8. Never fails: the five bytes Windows leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) become the control characters of
// the same number, as MultiByteToWideChar does.
std::string ansiToUtf8(std::string_view ansi);

// UTF-8 to Windows-1252. Never fails: a character the code page lacks, or a
// malformed byte, becomes "?", as WideCharToMultiByte does by default.
std::string utf8ToAnsi(std::string_view utf8);

// Text that may come in either: bytes that are valid UTF-8 are kept as they
// are, anything else is taken as Windows-1252.
std::string utf8OrAnsiToUtf8(std::string_view bytes);

#ifndef _WIN32
// UTF-8 to the encoding of the C library's current locale, in which the file
// system names files and the Firebird client reads a connection string.
// Never fails: a character the encoding lacks, or a malformed byte, becomes "?".
std::string utf8ToLocale(std::string_view utf8);
#endif

}  // namespace tornavel
