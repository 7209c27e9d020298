// Puts the questions of probe.h to the Linux reader of a Wine prefix and sets
// its answers beside those that the Windows layer gave under Wine in the same
// prefix. Prints the two side by side; exits 1 when they differ anywhere.
//
//   winecompare registry.txt PREFIX windows-answers.txt

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "probe.h"
#include "settings/winereg.h"

namespace {

namespace fs = std::filesystem;
using namespace tornavel::settings;

std::string readFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  if (!in) throw std::runtime_error(name + ": cannot be opened");
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Where Wine keeps a Windows path of the prefix: the drive letter through the
// prefix's dosdevices link; "" when it is not a drive path.
std::string unixPathInPrefix(const std::string& prefix, const std::string& windowsPath) {
  if (windowsPath.size() < 2 || windowsPath[1] != ':') return {};
  std::string rest = windowsPath.substr(2);
  for (char& c : rest)
    if (c == '\\') c = '/';
  const char drive = static_cast<char>(std::tolower(static_cast<unsigned char>(windowsPath[0])));
  std::error_code ec;
  const fs::path full = fs::path(prefix) / "dosdevices" / (std::string(1, drive) + ":" + rest);
  const fs::path resolved = fs::weakly_canonical(full, ec);
  return ec ? std::string() : resolved.string();
}

std::string canonical(const std::string& path) {
  std::error_code ec;
  const fs::path resolved = fs::weakly_canonical(path, ec);
  return ec ? path : resolved.string();
}

// Width on a terminal, taking every code point as one column.
std::size_t width(const std::string& s) {
  std::size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

std::string pad(const std::string& s, std::size_t w) { return s + std::string(w > width(s) ? w - width(s) : 0, ' '); }

std::string shown(const std::string& s) { return s.empty() ? "\"\"" : s; }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s registry.txt PREFIX windows-answers.txt\n", argv[0]);
    return 2;
  }
  try {
    const std::string prefix = argv[2];
    const auto entries = probe::readEntries(argv[1]);
    const auto fromLinux = probe::ask(WinePlatform(prefix), entries);
    const auto fromWindows = probe::parseAnswers(readFile(argv[3]));

    struct Row {
      std::string question, onWindows, onLinux;
      bool differs = false;
    };
    std::vector<Row> rows;
    std::map<std::string, std::size_t> at;
    auto row = [&](const std::string& question) -> Row& {
      const auto [it, added] = at.emplace(question, rows.size());
      if (added) rows.push_back({question, "(no answer)", "(no answer)"});
      return rows[it->second];
    };
    for (const auto& a : fromWindows) row(a.question).onWindows = shown(a.answer);
    for (const auto& a : fromLinux) row(a.question).onLinux = shown(a.answer);

    for (Row& r : rows) {
      if (r.question == probe::kFolderQuestion) {
        // The same folder, once through the drive letter of Wine's mapping.
        const std::string mapped = unixPathInPrefix(prefix, r.onWindows);
        r.differs = mapped.empty() || mapped != canonical(r.onLinux);
        r.onWindows += " = " + (mapped.empty() ? std::string("(not in the prefix)") : mapped);
      } else {
        r.differs = r.onWindows != r.onLinux;
      }
    }

    std::size_t wq = width("question"), ww = width("Windows layer under Wine");
    for (const Row& r : rows) {
      wq = std::max(wq, width(r.question));
      ww = std::max(ww, width(r.onWindows));
    }
    std::size_t differences = 0;
    std::cout << "  " << pad("question", wq) << " | " << pad("Windows layer under Wine", ww)
              << " | Linux system.reg reader\n";
    std::cout << "  " << std::string(wq, '-') << "-+-" << std::string(ww, '-') << "-+-" << std::string(24, '-') << '\n';
    for (const Row& r : rows) {
      differences += r.differs;
      std::cout << (r.differs ? "≠ " : "  ") << pad(r.question, wq) << " | " << pad(r.onWindows, ww) << " | "
                << r.onLinux << '\n';
    }
    if (differences) {
      std::cout << differences << " of " << rows.size() << " answers differ (marked ≠)\n";
      return 1;
    }
    std::cout << "all " << rows.size() << " answers agree\n";
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "winecompare: %s\n", e.what());
    return 2;
  }
}
