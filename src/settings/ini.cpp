#include "settings/ini.h"

#include <filesystem>
#include <iterator>
#include <optional>
#include <system_error>

#include "text/codepage.h"
#include "settings/files.h"

// The reader works the way Windows does: the whole file is decoded to UTF-16
// first (by its BOM, else as the ANSI code page, see text/codepage.h), then
// scanned line by line. Names are compared and the value is cut in UTF-16
// code units; only the result is turned into UTF-8.

namespace tornavel::settings {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

bool isHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

void appendCodePoint(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out.push_back(static_cast<char16_t>(cp));
  } else {
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  }
}

// UTF-8 to UTF-16. Each ill-formed sequence (maximal subpart) becomes U+FFFD,
// as MultiByteToWideChar does without MB_ERR_INVALID_CHARS.
std::u16string decodeUtf8(std::string_view in) {
  std::u16string out;
  out.reserve(in.size());
  const std::size_t n = in.size();
  std::size_t i = 0;
  while (i < n) {
    const auto b = static_cast<unsigned char>(in[i]);
    if (b < 0x80) {
      out.push_back(b);
      ++i;
      continue;
    }
    int need = 0;
    char32_t cp = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
      need = 1;
      cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      need = 2;
      cp = b & 0x0F;
      if (b == 0xE0) lo = 0xA0;  // no overlongs
      if (b == 0xED) hi = 0x9F;  // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
      need = 3;
      cp = b & 0x07;
      if (b == 0xF0) lo = 0x90;  // no overlongs
      if (b == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
    } else {
      out.push_back(kReplacement);
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    bool ok = true;
    for (int k = 0; k < need; ++k, ++j) {
      if (j >= n) {
        ok = false;
        break;
      }
      const auto c = static_cast<unsigned char>(in[j]);
      if (c < lo || c > hi) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (c & 0x3F);
      lo = 0x80;
      hi = 0xBF;
    }
    if (ok)
      appendCodePoint(out, cp);
    else
      out.push_back(kReplacement);
    i = j;
  }
  return out;
}

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string encodeUtf8(std::u16string_view in) {
  std::string out;
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    char32_t cp = in[i];
    if (isHighSurrogate(in[i]) && i + 1 < in.size() && isLowSurrogate(in[i + 1])) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (in[i + 1] - 0xDC00);
      ++i;
    } else if (isHighSurrogate(in[i]) || isLowSurrogate(in[i])) {
      cp = kReplacement;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

std::u16string decodeCp1252(std::string_view in) { return decodeUtf8(ansiToUtf8(in)); }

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
    return decodeUtf8(bytes.substr(3));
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
  const std::u16string sectionName16 = decodeUtf8(section);
  const std::u16string keyName16 = decodeUtf8(key);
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
    return encodeUtf8(value);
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
