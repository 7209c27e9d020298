#include "settings/ini.h"

#include <filesystem>
#include <iterator>
#include <optional>
#include <system_error>

#include "text/codepage.h"
#include "text/utf16.h"
#include "settings/files.h"

// The reader works the way Windows does: the whole file is decoded to UTF-16
// first (by its BOM, else as the ANSI code page, see text/codepage.h), then
// scanned line by line. Names are compared and the value is cut in UTF-16
// code units; only the result is turned into UTF-8.

namespace tornavel::settings {
namespace {

std::u16string decodeCp1252(std::string_view in) { return utf8ToUtf16(ansiToUtf8(in)); }

std::u16string decodeUtf16le(std::string_view in) {
  std::u16string out;
  out.resize(in.size() / 2);  // a trailing odd byte is dropped
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto lo = static_cast<unsigned char>(in[2 * i]);
    const auto hi = static_cast<unsigned char>(in[2 * i + 1]);
    out[i] = static_cast<char16_t>(lo | (hi << 8));
  }
  return out;
}

std::u16string decodeFile(std::string_view bytes) {
  if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') return decodeUtf16le(bytes.substr(2));
  if (bytes.size() >= 3 && bytes[0] == '\xEF' && bytes[1] == '\xBB' && bytes[2] == '\xBF')
    return utf8ToUtf16(bytes.substr(3));
  return decodeCp1252(bytes);
}

bool isBlank(char16_t c) { return c == u' ' || c == u'\t'; }

std::u16string_view trim(std::u16string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && isBlank(s[b])) ++b;
  while (e > b && isBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

char16_t foldAscii(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - u'a' + u'A') : c; }

bool sameName(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (foldAscii(a[i]) != foldAscii(b[i])) return false;
  return true;
}

// The value as stored, or nothing when the section or the key is missing.
std::optional<std::string> findValue(std::string_view fileBytes, std::string_view section, std::string_view key) {
  const std::u16string text = decodeFile(fileBytes);
  const std::u16string sectionName16 = utf8ToUtf16(section);
  const std::u16string keyName16 = utf8ToUtf16(key);
  const std::u16string_view sectionName = trim(sectionName16);
  const std::u16string_view keyName = trim(keyName16);

  const std::u16string_view all(text);
  bool inSection = false;
  std::size_t pos = 0;
  while (pos < all.size()) {
    std::size_t end = pos;
    while (end < all.size() && all[end] != u'\n' && all[end] != u'\r') ++end;
    std::u16string_view line = trim(all.substr(pos, end - pos));
    pos = end;
    if (pos < all.size()) {
      pos += (all[pos] == u'\r' && pos + 1 < all.size() && all[pos + 1] == u'\n') ? 2 : 1;
    }

    if (line.empty() || line[0] == u';') continue;
    if (line[0] == u'[') {
      if (inSection) return std::nullopt;  // the first section of that name has ended
      const std::size_t close = line.find(u']', 1);
      const std::u16string_view name = trim(line.substr(1, close == std::u16string_view::npos ? line.npos : close - 1));
      inSection = sameName(name, sectionName);
      continue;
    }
    if (!inSection) continue;
    const std::size_t eq = line.find(u'=');
    if (eq == std::u16string_view::npos) continue;
    if (!sameName(trim(line.substr(0, eq)), keyName)) continue;

    std::u16string_view value = trim(line.substr(eq + 1));
    // Windows hands the value back as a C string: it ends at a NUL.
    if (const std::size_t nul = value.find(u'\0'); nul != value.npos) value = value.substr(0, nul);
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    if (value.size() > kProfileValueMax) {
      const bool splitsPair = isHighSurrogate(value[kProfileValueMax - 1]) && isLowSurrogate(value[kProfileValueMax]);
      value = value.substr(0, splitsPair ? kProfileValueMax - 1 : kProfileValueMax);
    }
    return utf16ToUtf8(value);
  }
  return std::nullopt;
}

}  // namespace

std::string profileString(std::string_view fileBytes, std::string_view section, std::string_view key) {
  return findValue(fileBytes, section, key).value_or(std::string());
}

IniFile::IniFile(std::string nativePath) {
  const std::filesystem::path path(nativePath);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return;  // missing, a folder, a device...
  std::string bytes;
  if (readFileBytes(nativePath, bytes) == FileRead::Ok) contents_ = std::move(bytes);
}

std::string IniFile::readString(std::string_view section, std::string_view key, std::string_view defaultValue) const {
  if (auto value = find(section, key)) return std::move(*value);
  return std::string(defaultValue);
}

std::optional<std::string> IniFile::find(std::string_view section, std::string_view key) const {
  return findValue(contents_, section, key);
}

}  // namespace tornavel::settings
