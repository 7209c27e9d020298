#include "settings/winereg.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include <QByteArray>
#include <QString>

#include "settings/files.h"

namespace tornavel::settings {

namespace fs = std::filesystem;

struct WineRegistry::Node {
  std::string name;  // as first written in the file
  // Keyed by foldCase(name), which is also the order Wine enumerates them in.
  std::map<std::string, Node*> children;
  std::map<std::string, RegValue> values;
  // Only the root owns nodes, and it owns all of them in one flat list: a
  // hostile file with a key nested thousands deep must not exhaust the stack
  // when the tree is freed.
  std::vector<std::unique_ptr<Node>> arena;
};

namespace {

using Node = WineRegistry::Node;

QString qstringFromUtf16(const std::u16string& s) {
  return QString(reinterpret_cast<const QChar*>(s.data()), static_cast<qsizetype>(s.size()));
}

QString qstringFromUtf8(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

std::string toUtf8(const QString& s) {
  const QByteArray b = s.toUtf8();
  return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

// Whether Wine's registry takes `c` for the same letter as its lower case: only
// when that lower case maps back to it. So the micro sign stays apart from the
// Greek mu, the long s from "s", the Kelvin sign from "k". Qt hides the simple
// upper case of the Greek letters with ypogegrammeni behind their special
// casing; their title case is that simple upper case.
bool lowersToItsPair(QChar c, QChar lower) {
  if (lower == c) return false;
  const QChar upper = lower.toUpper();
  return upper == c || (upper == lower && lower.toTitleCase() == c);
}

// The key under which Wine finds and orders a name: each UTF-16 unit lower-cased
// where it pairs with its lower case, compared unit by unit. Big-endian bytes,
// so that byte order is the units' order, characters beyond U+FFFF included.
std::string foldCase(const QString& s) {
  std::string key;
  key.reserve(static_cast<std::size_t>(s.size()) * 2);
  for (const QChar c : s) {
    const QChar lower = c.toLower();
    const char16_t unit = lowersToItsPair(c, lower) ? lower.unicode() : c.unicode();
    key.push_back(static_cast<char>(unit >> 8));
    key.push_back(static_cast<char>(unit & 0xFF));
  }
  return key;
}

std::string foldCase(std::string_view utf8) { return foldCase(qstringFromUtf8(utf8)); }

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::size_t skipBlanks(std::string_view s, std::size_t pos) {
  while (pos < s.size() && isBlank(s[pos])) ++pos;
  return pos;
}

bool onlyBlanksFrom(std::string_view s, std::size_t pos) { return skipBlanks(s, pos) >= s.size(); }

std::string_view trimLeft(std::string_view s) { return s.substr(std::min(skipBlanks(s, 0), s.size())); }

std::string_view trimRight(std::string_view s) {
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

std::string utf16leWithNul(const std::u16string& s) {
  std::string out;
  out.reserve(s.size() * 2 + 2);
  for (char16_t u : s) {
    out.push_back(static_cast<char>(u & 0xFF));
    out.push_back(static_cast<char>(u >> 8));
  }
  out.append(2, '\0');
  return out;
}

class Lines {
 public:
  explicit Lines(std::string_view bytes) : rest_(bytes) {}

  bool next(std::string_view& line) {
    const std::size_t nl = rest_.find('\n');
    if (nl == std::string_view::npos) {
      if (rest_.empty()) return false;
      line = rest_;
      rest_ = {};
    } else {
      line = rest_.substr(0, nl);
      rest_.remove_prefix(nl + 1);
    }
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ++number_;
    return true;
  }

  int number() const { return number_; }

 private:
  std::string_view rest_;
  int number_ = 0;
};

// The character a backslash and the letter `e` stand for; 0 when `e` is no
// such letter.
unsigned letterEscape(char e) {
  switch (e) {
    case 'n':
      return '\n';
    case 'r':
      return '\r';
    case 't':
      return '\t';
    case 'a':
      return '\a';
    case 'b':
      return '\b';
    case 'v':
      return '\v';
    case 'f':
      return '\f';
    case 'e':
      return 0x1B;
    default:
      return 0;
  }
}

// The UTF-16 code unit of the escape whose letter `e` was just read, its
// digits taken from `pos` on; nothing when the escape stands for `e` itself:
// \\, \", \[, \], a \x without digits, and anything unknown.
std::optional<unsigned> escapeUnit(std::string_view line, std::size_t& pos, char e) {
  if (const unsigned unit = letterEscape(e)) return unit;
  unsigned unit = 0;
  if (e == 'x') {
    int digits = 0;
    for (; digits < 4 && pos < line.size() && hexValue(line[pos]) >= 0; ++digits)
      unit = unit * 16 + static_cast<unsigned>(hexValue(line[pos++]));
    if (digits == 0) return std::nullopt;
    return unit;
  }
  if (e >= '0' && e <= '7') {
    unit = static_cast<unsigned>(e - '0');
    for (int digits = 1; digits < 3 && pos < line.size() && line[pos] >= '0' && line[pos] <= '7'; ++digits)
      unit = unit * 8 + static_cast<unsigned>(line[pos++] - '0');
    return unit;
  }
  return std::nullopt;
}

// Reads escaped text from `pos` up to the first unescaped `end`, leaving `pos`
// just past it. Returns false when the line ends first. Bytes outside escapes
// are taken as UTF-8; each \x or octal escape is one UTF-16 code unit, which
// is how Wine writes everything outside ASCII (surrogate pairs included).
bool readEscaped(std::string_view line, std::size_t& pos, char end, std::u16string& out) {
  std::string literal;
  auto flush = [&] {
    if (literal.empty()) return;
    const QString q = qstringFromUtf8(literal);
    out.append(reinterpret_cast<const char16_t*>(q.utf16()), static_cast<std::size_t>(q.size()));
    literal.clear();
  };
  while (pos < line.size()) {
    const char c = line[pos++];
    if (c == end) {
      flush();
      return true;
    }
    if (c != '\\') {
      literal.push_back(c);
      continue;
    }
    if (pos >= line.size()) break;
    const char e = line[pos++];
    if (const std::optional<unsigned> unit = escapeUnit(line, pos, e)) {
      flush();
      out.push_back(static_cast<char16_t>(*unit));
    } else {
      literal.push_back(e);
    }
  }
  return false;
}

class Parser {
 public:
  Parser(std::string_view bytes, const std::string& fileName, Node& root)
      : lines_(bytes), fileName_(fileName), root_(root) {}

  bool run() {
    std::string_view line;
    if (!lines_.next(line) || trimRight(line) != "WINE REGISTRY Version 2")
      fail("not a Wine registry file (bad header)");
    while (lines_.next(line)) {
      const std::string_view t = trimLeft(line);
      if (t.empty() || t[0] == ';') continue;
      switch (t[0]) {
        case '[':
          parseKey(t);
          break;
        case '#':
          // Inside a key these are #time, #class and #link, none of which matter here.
          if (!current_) parseHeaderOption(trimRight(t));
          break;
        case '@':
        case '"':
          parseValue(t);
          break;
        default:
          fail("expected a key, a value or a comment");
      }
    }
    return win64_;
  }

 private:
  [[noreturn]] void fail(const std::string& reason) const {
    throw RegistryFileError(fileName_ + ": line " + std::to_string(std::max(1, lines_.number())) + ": " + reason);
  }

  void parseHeaderOption(std::string_view t) {
    if (t == "#arch=win64")
      win64_ = true;
    else if (t == "#arch=win32")
      win64_ = false;
  }

  // Names are folded from the UTF-8 text that lookups are given, not from
  // the UTF-16 of the file: a lone surrogate has no UTF-8 form, and a key
  // listed under its UTF-8 name must open by that name.
  static std::string nameKey(const std::string& utf8) { return foldCase(std::string_view(utf8)); }

  Node* child(Node* parent, const std::u16string& name16) {
    std::string name = toUtf8(qstringFromUtf16(name16));
    std::string folded = nameKey(name);
    const auto it = parent->children.find(folded);
    if (it != parent->children.end()) return it->second;
    auto node = std::make_unique<Node>();
    node->name = std::move(name);
    Node* raw = node.get();
    root_.arena.push_back(std::move(node));
    parent->children.emplace(std::move(folded), raw);
    return raw;
  }

  void parseKey(std::string_view t) {
    std::size_t pos = 1;
    std::u16string path;
    if (!readEscaped(t, pos, ']', path)) fail("key name without a closing ']'");
    // What follows is the modification time, which nothing here needs.
    Node* node = &root_;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= path.size(); ++i) {
      if (i < path.size() && path[i] != u'\\') continue;
      if (i > start) node = child(node, path.substr(start, i - start));
      start = i + 1;
    }
    current_ = node;
  }

  void parseValue(std::string_view t) {
    if (!current_) fail("value outside any key");
    std::size_t pos = 1;
    std::u16string name16;
    if (t[0] == '"' && !readEscaped(t, pos, '"', name16)) fail("unterminated quoted string");
    pos = skipBlanks(t, pos);
    if (pos >= t.size() || t[pos] != '=') fail("expected '=' after the value name");
    pos = skipBlanks(t, pos + 1);
    const std::string_view data = t.substr(pos);

    RegValue value;
    if (data.starts_with("\"")) {
      value.type = kRegSz;
      value.data = readQuotedData(t, pos + 1);
    } else if (data.starts_with("str(")) {
      pos = readTypeNumber(t, pos + 4, value.type);
      if (t.substr(pos, 2) != ":\"") fail("expected a quoted string after str(...)");
      value.data = readQuotedData(t, pos + 2);
    } else if (data.starts_with("dword:")) {
      value.type = kRegDword;
      value.data = readDword(t, pos + 6);
    } else if (data.starts_with("hex:")) {
      value.type = kRegBinary;
      readHexBytes(t, pos + 4, value.data);
    } else if (data.starts_with("hex(")) {
      pos = readTypeNumber(t, pos + 4, value.type);
      if (pos >= t.size() || t[pos] != ':') fail("expected ':' after hex(...)");
      readHexBytes(t, pos + 1, value.data);
    } else {
      fail("unknown kind of value data");
    }
    current_->values[nameKey(toUtf8(qstringFromUtf16(name16)))] = std::move(value);
  }

  std::string readQuotedData(std::string_view t, std::size_t pos) {
    std::u16string text;
    if (!readEscaped(t, pos, '"', text)) fail("unterminated quoted string");
    if (!onlyBlanksFrom(t, pos)) fail("unexpected text after the quoted string");
    return utf16leWithNul(text);
  }

  // The number inside str(N) or hex(N), in hex as Wine writes it; returns the
  // position after the ')'.
  std::size_t readTypeNumber(std::string_view t, std::size_t pos, unsigned& type) {
    std::uint32_t v = 0;
    int digits = 0;
    while (pos < t.size() && hexValue(t[pos]) >= 0) {
      if (++digits > 8) fail("bad value type");
      v = v * 16 + static_cast<std::uint32_t>(hexValue(t[pos++]));
    }
    if (digits == 0 || pos >= t.size() || t[pos] != ')') fail("bad value type");
    type = v;
    return pos + 1;
  }

  std::string readDword(std::string_view t, std::size_t pos) {
    std::uint32_t v = 0;
    int digits = 0;
    while (pos < t.size() && hexValue(t[pos]) >= 0) {
      if (++digits > 8) fail("bad dword value");
      v = v * 16 + static_cast<std::uint32_t>(hexValue(t[pos++]));
    }
    if (digits == 0 || !onlyBlanksFrom(t, pos)) fail("bad dword value");
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i) out[static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return out;
  }

  // Comma-separated bytes; a '\' closing a line continues the list on the next.
  void readHexBytes(std::string_view line, std::size_t pos, std::string& out) {
    for (;;) {
      pos = skipBlanks(line, pos);
      if (pos >= line.size()) return;
      if (line[pos] == '\\' && onlyBlanksFrom(line, pos + 1)) {
        if (!lines_.next(line)) return;
        pos = 0;
        continue;
      }
      int hi = hexValue(line[pos]);
      if (hi < 0) fail("bad hex bytes");
      unsigned byte = static_cast<unsigned>(hi);
      ++pos;
      if (pos < line.size() && hexValue(line[pos]) >= 0)
        byte = byte * 16 + static_cast<unsigned>(hexValue(line[pos++]));
      out.push_back(static_cast<char>(byte));
      pos = skipBlanks(line, pos);
      if (pos < line.size()) {
        if (line[pos] == ',')
          ++pos;
        else if (line[pos] != '\\')
          fail("bad hex bytes");
      }
    }
  }

  Lines lines_;
  const std::string& fileName_;
  Node& root_;
  Node* current_ = nullptr;
  bool win64_ = false;
};

// Components of a path; empty ones (doubled or leading separators) are skipped.
std::vector<std::string> splitPath(const std::string& path, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != separator) continue;
    if (i > start) parts.push_back(path.substr(start, i - start));
    start = i + 1;
  }
  return parts;
}

std::vector<std::string> splitKeyPath(const std::string& path) { return splitPath(path, '\\'); }

// The key at `path` below `from`, or nullptr.
const Node* descend(const Node* from, const std::string& path) {
  const Node* node = from;
  for (const std::string& part : splitKeyPath(path)) {
    const auto it = node->children.find(foldCase(part));
    if (it == node->children.end()) return nullptr;
    node = it->second;
  }
  return node;
}

class WineKey final : public RegistryKey {
 public:
  explicit WineKey(std::shared_ptr<const Node> node) : node_(std::move(node)) {}

  std::unique_ptr<RegistryKey> openSubKey(const std::string& path) const override {
    const Node* node = descend(node_.get(), path);
    return node ? std::make_unique<WineKey>(std::shared_ptr<const Node>(node_, node)) : nullptr;
  }

  std::vector<std::string> subKeyNames() const override {
    std::vector<std::string> names;
    names.reserve(node_->children.size());
    for (const auto& entry : node_->children) names.push_back(entry.second->name);
    return names;
  }

  std::string readString(const std::string& name) const override {
    const auto it = node_->values.find(foldCase(name));
    return it == node_->values.end() ? std::string() : regValueAsText(it->second);
  }

 private:
  // Aliases the registry's root, so the tree lives as long as any key opened in it.
  std::shared_ptr<const Node> node_;
};

// A 32-bit program asking for HKLM\Software\X on 64-bit Windows is given
// HKLM\Software\Wow6432Node\X; Microsip is a 32-bit program.
std::string to32BitView(const std::string& path) {
  std::vector<std::string> parts = splitKeyPath(path);
  if (parts.empty() || !equalsIgnoringCase(parts[0], "Software")) return path;
  if (parts.size() > 1 && equalsIgnoringCase(parts[1], "Wow6432Node")) return path;
  std::string mapped = parts[0] + "\\Wow6432Node";
  for (std::size_t i = 1; i < parts.size(); ++i) mapped += "\\" + parts[i];
  return mapped;
}

// The entry of `dir` whose name matches `name` without regard to case; ""
// when none does. When several do, the least by byte order wins, so the
// answer does not depend on the order the directory lists them in.
std::string findEntryIgnoringCase(const std::string& dir, const std::string& name) {
  std::error_code ec;
  fs::directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec);
  std::string best;
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::string entry = it->path().filename().string();
    if (equalsIgnoringCase(entry, name) && (best.empty() || entry < best)) best = std::move(entry);
  }
  return best;
}

bool isDirectory(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_directory(path, ec);
}

}  // namespace

WineRegistry WineRegistry::parse(std::string_view bytes, const std::string& fileName) {
  WineRegistry reg;
  reg.root_ = std::make_shared<Node>();
  reg.win64_ = Parser(bytes, fileName, *reg.root_).run();
  return reg;
}

bool WineRegistry::is64Bit() const { return win64_; }

std::unique_ptr<RegistryKey> WineRegistry::openKey(const std::string& path) const {
  if (!root_) return nullptr;
  const Node* node = descend(root_.get(), path);
  return node ? std::make_unique<WineKey>(std::shared_ptr<const Node>(root_, node)) : nullptr;
}

WinePlatform::WinePlatform(std::string prefixDir) : prefix_(std::move(prefixDir)) {}

std::string WinePlatform::defaultPrefix() {
  if (const char* prefix = std::getenv("WINEPREFIX"); prefix && *prefix) return prefix;
  const char* home = std::getenv("HOME");
  if (!home || !*home) return {};
  std::string dir = home;
  if (dir.back() != '/') dir.push_back('/');
  return dir + ".wine";
}

std::string WinePlatform::specialFolder(int csidl) const {
  if (csidl != kCsidlCommonAppData || !isDirectory(prefix_)) return {};
  std::string folder = resolvePathIgnoringCase(prefix_ + "/drive_c/ProgramData");
  return isDirectory(folder) ? folder : std::string();
}

std::string WinePlatform::nativePath(const std::string& path) const { return resolvePathIgnoringCase(path); }

bool WinePlatform::fileExists(const std::string& path) const {
  const std::string native = resolvePathIgnoringCase(path);
  if (native.empty()) return false;
  std::error_code ec;
  const fs::file_status st = fs::status(native, ec);
  return fs::exists(st) && !fs::is_directory(st);
}

std::unique_ptr<RegistryKey> WinePlatform::openLocalMachineKey(const std::string& path) const {
  if (!isDirectory(prefix_)) return nullptr;
  const std::string file = (fs::path(prefix_) / "system.reg").string();
  std::error_code ec;
  const fs::file_status st = fs::status(file, ec);
  if (st.type() == fs::file_type::not_found) return nullptr;
  if (ec || fs::is_directory(st)) throw RegistryFileError(file + ": cannot be read");

  // Read whole on every call: Wine replaces the file by renaming a new one
  // over it, so each read sees one complete version. The keys below the one
  // opened here (openSubKey) come from this same reading.
  std::string bytes;
  switch (readFileBytes(file, bytes)) {
    case FileRead::CannotOpen:
      throw RegistryFileError(file + ": cannot be opened");
    case FileRead::CannotRead:
      throw RegistryFileError(file + ": cannot be read");
    case FileRead::Ok:
      break;
  }

  const WineRegistry reg = WineRegistry::parse(bytes, file);
  return reg.openKey(reg.is64Bit() ? to32BitView(path) : path);
}

std::string resolvePathIgnoringCase(const std::string& path) {
  if (path.empty()) return {};
  std::string slashed = path;
  std::replace(slashed.begin(), slashed.end(), '\\', '/');

  const std::vector<std::string> parts = splitPath(slashed, '/');

  std::string result = slashed[0] == '/' ? "/" : "";
  // Once one component is missing, nothing below it can exist: stop scanning.
  bool resolving = true;
  for (const std::string& part : parts) {
    const std::string dir = result;
    const std::string sep = (dir.empty() || dir.back() == '/') ? "" : "/";
    std::string candidate = dir + sep + part;
    if (resolving) {
      std::error_code ec;
      // symlink_status: an entry that is a dangling link still exists as written.
      if (!fs::exists(fs::symlink_status(candidate, ec))) {
        const std::string match = findEntryIgnoringCase(dir.empty() ? "." : dir, part);
        if (match.empty())
          resolving = false;
        else
          candidate = dir + sep + match;
      }
    }
    result = std::move(candidate);
  }
  if (slashed.back() == '/' && !result.empty() && result.back() != '/') result.push_back('/');
  return result;
}

}  // namespace tornavel::settings
