// The settings file read by Windows' own reader: it knows the file's
// encodings as Windows has them, and sections that an administrator moved
// into the registry (IniFileMapping), which nothing that reads the file's
// bytes can follow.
#include <windows.h>

#include "settings/ini.h"
#include "text/codepage.h"

namespace tornavel::settings {
namespace {

std::wstring profileValue(const std::wstring& path, const std::wstring& section, const std::wstring& key,
                          const wchar_t* defaultValue) {
  wchar_t buffer[kProfileValueMax + 1];
  const DWORD n = GetPrivateProfileStringW(section.c_str(), key.c_str(), defaultValue, buffer,
                                           static_cast<DWORD>(kProfileValueMax + 1), path.c_str());
  return std::wstring(buffer, n);
}

}  // namespace

IniFile::IniFile(std::string nativePath) : path_(utf8ToWide(nativePath)) {}

std::optional<std::string> IniFile::find(std::string_view section, std::string_view key) const {
  const std::wstring section16 = utf8ToWide(section), key16 = utf8ToWide(key);
  // The reader answers a missing key with the default and says nothing
  // more. Asked with two defaults, a key that is there reads the same both
  // times; a missing one does not.
  const std::wstring first = profileValue(path_, section16, key16, L"0");
  if (profileValue(path_, section16, key16, L"1") != first) return std::nullopt;
  return wideToUtf8(first);
}

}  // namespace tornavel::settings
