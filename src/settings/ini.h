#pragma once
// Sondel's settings files are read by the rules of Windows' private-profile
// reader (GetPrivateProfileStringW), the reader Sondel itself writes for; a
// general-purpose INI library has another dialect. On Windows the program
// asks that reader, which also follows what only Windows knows (a file whose
// sections the registry holds instead). Elsewhere Sondel runs under Wine, and
// the program reads the file itself by the rules of Wine's reader;
// tests/settings/ini_test.cpp holds both readers to one table under Wine.

#include <optional>
#include <string>
#include <string_view>

namespace tornavel::settings {

// Longest value the Windows reader returns with a 2048-character buffer.
inline constexpr std::size_t kProfileValueMax = 2047;

// The program's own reader: looks `key` up in `section` of an INI file whose
// whole contents are `fileBytes`. Returns UTF-8, or nothing when the section
// or key is missing (a key written without "=" has no value: missing too).
// Section and key names are UTF-8.
std::optional<std::string> findProfileString(std::string_view fileBytes, std::string_view section,
                                             std::string_view key);
// The same, with the empty text for what is missing.
std::string profileString(std::string_view fileBytes, std::string_view section, std::string_view key);

// A reader bound to one file on disk (a native path), through the platform's
// own reader where it has one. A missing or unreadable file behaves as an
// empty one.
class IniFile {
 public:
  explicit IniFile(std::string nativePath);
  std::string readString(std::string_view section, std::string_view key, std::string_view defaultValue = {}) const;
  // The value, or nothing when the section or the key is missing. A key
  // written with nothing after its "=" is there, and empty.
  std::optional<std::string> find(std::string_view section, std::string_view key) const;

 private:
#ifdef _WIN32
  std::wstring path_;
#else
  std::string contents_;
#endif
};

}  // namespace tornavel::settings
