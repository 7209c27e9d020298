#include "settings/ini.h"

#include <utility>

#include "text/codepage.h"
#include "text/utf16.h"

// The reader works the way Windows does: the whole file is decoded to UTF-16
// first (by its BOM, else as the ANSI code page, see text/codepage.h), then
// scanned line by line. Names are compared and the value is cut in UTF-16
// code units; only the result is turned into UTF-8. Where Windows itself is
// not documented, the rules are those of Wine's reader, which is the one that
// Sondel reads its own files with wherever this reader is used.

namespace tornavel::settings {
namespace {

std::u16string decodeUtf16(std::string_view in, bool bigEndian) {
  std::u16string out;
  out.resize(in.size() / 2);  // a trailing odd byte is dropped
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto first = static_cast<unsigned char>(in[2 * i]);
    const auto second = static_cast<unsigned char>(in[2 * i + 1]);
    out[i] = static_cast<char16_t>(bigEndian ? (first << 8) | second : first | (second << 8));
  }
  return out;
}

std::u16string decodeFile(std::string_view bytes) {
  if (bytes.starts_with("\xFF\xFE")) return decodeUtf16(bytes.substr(2), false);
  if (bytes.starts_with("\xFE\xFF")) return decodeUtf16(bytes.substr(2), true);
  if (bytes.starts_with("\xEF\xBB\xBF")) return utf8ToUtf16(bytes.substr(3));
  return utf8ToUtf16(ansiToUtf8(bytes));
}

// Control characters from tab to carriage return count as blanks, and so
// does ^Z, DOS's end-of-file mark.
bool isBlank(char16_t c) { return (c >= 0x09 && c <= 0x0D) || c == 0x1A || c == u' '; }

std::u16string_view trim(std::u16string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && isBlank(s[b])) ++b;
  while (e > b && isBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// Only ASCII letters are folded: "Año" and "AÑO" are two names.
char16_t foldAscii(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - u'a' + u'A') : c; }

bool sameName(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (foldAscii(a[i]) != foldAscii(b[i])) return false;
  return true;
}

// One line of the file, blanks trimmed and not empty: a section's header, or
// a key with or without a value.
struct Line {
  bool header = false;
  std::u16string_view name;
  std::optional<std::u16string_view> value;
};

Line parseLine(std::u16string_view line) {
  // A header's name runs to the last "]"; a "[" with none is a key's name.
  if (const std::size_t close = line.rfind(u']'); line[0] == u'[' && close != line.npos)
    return {true, trim(line.substr(1, close - 1)), std::nullopt};
  const std::size_t eq = line.find(u'=');
  if (eq == line.npos) return {false, line, std::nullopt};
  return {false, trim(line.substr(0, eq)), trim(line.substr(eq + 1))};
}

// The value as the reader copies it into a buffer of kProfileValueMax + 1
// units: up to a NUL, as a C string; one pair of quotes taken off; cut to the
// buffer. A closing quote is dropped only when it was copied, and what is
// dropped is the copy's last unit, whether or not the cut reached that quote.
std::u16string_view asCopied(std::u16string_view value) {
  if (const std::size_t nul = value.find(u'\0'); nul != value.npos) value = value.substr(0, nul);
  const bool quoted =
      value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front();
  if (quoted) value.remove_prefix(1);
  const bool closingCopied = value.size() <= kProfileValueMax + 1;
  value = value.substr(0, kProfileValueMax);
  if (quoted && closingCopied) value.remove_suffix(1);
  return value;
}

// Calls `each` with every trimmed line that is not empty, until it returns false.
template <typename Each>
void forEachLine(std::u16string_view text, Each each) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = pos;
    while (end < text.size() && text[end] != u'\n' && text[end] != u'\r') ++end;
    const std::u16string_view line = trim(text.substr(pos, end - pos));
    pos = end + (end < text.size());
    if (!line.empty() && !each(line)) return;
  }
}

}  // namespace

std::optional<std::string> findProfileString(std::string_view fileBytes, std::string_view section,
                                             std::string_view key) {
  const std::u16string text = decodeFile(fileBytes);
  const std::u16string section16 = utf8ToUtf16(section), key16 = utf8ToUtf16(key);
  const std::u16string_view sectionName = trim(section16), keyName = trim(key16);

  // Keys before the first header belong to a section without a name. Only
  // the first section of a name is searched, and only its first key of a name.
  bool inSection = sectionName.empty();
  std::optional<std::string> found;
  forEachLine(text, [&](std::u16string_view raw) {
    const Line line = parseLine(raw);
    if (line.header) {
      if (inSection) return false;
      inSection = sameName(line.name, sectionName);
      return true;
    }
    if (!inSection || !sameName(line.name, keyName)) return true;
    if (line.value) found = utf16ToUtf8(asCopied(*line.value));
    return false;
  });
  return found;
}

std::string profileString(std::string_view fileBytes, std::string_view section, std::string_view key) {
  return findProfileString(fileBytes, section, key).value_or(std::string());
}

std::string IniFile::readString(std::string_view section, std::string_view key, std::string_view defaultValue) const {
  if (auto value = find(section, key)) return std::move(*value);
  return std::string(defaultValue);
}

}  // namespace tornavel::settings
