#pragma once
// Sondel's settings files are read the way Windows' private-profile reader
// (GetPrivateProfileStringW) reads them, because that is the reader Sondel
// itself writes for; a general-purpose INI library has a different dialect.

#include <optional>
#include <string>
#include <string_view>

namespace tornavel::settings {

// Longest value the Windows reader returns with a 2048-character buffer.
inline constexpr std::size_t kProfileValueMax = 2047;

// Looks `key` up in `section` of an INI file whose whole contents are
// `fileBytes`. Returns UTF-8; the empty text when the section or key is
// missing. Section and key names are UTF-8.
std::string profileString(std::string_view fileBytes, std::string_view section, std::string_view key);

// A reader bound to one file on disk (a native path). A missing or unreadable
// file behaves as an empty one.
class IniFile {
 public:
  explicit IniFile(std::string nativePath);
  std::string readString(std::string_view section, std::string_view key, std::string_view defaultValue = {}) const;
  // The value, or nothing when the section or the key is missing. A key
  // written with nothing after its "=" is there, and empty.
  std::optional<std::string> find(std::string_view section, std::string_view key) const;

 private:
  std::string contents_;
};

}  // namespace tornavel::settings
