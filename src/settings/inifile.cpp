// The settings file read by the program's own reader, where the system has
// none of Windows' kind.
#include <filesystem>
#include <system_error>
#include <utility>

#include "settings/files.h"
#include "settings/ini.h"

namespace tornavel::settings {

IniFile::IniFile(std::string nativePath) {
  const std::filesystem::path path(nativePath);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return;  // missing, a folder, a device...
  std::string bytes;
  if (readFileBytes(nativePath, bytes) == FileRead::Ok) contents_ = std::move(bytes);
}

std::optional<std::string> IniFile::find(std::string_view section, std::string_view key) const {
  return findProfileString(contents_, section, key);
}

}  // namespace tornavel::settings
