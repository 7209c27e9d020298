/*
 * Reads registry entries, turns them into questions for a Platform, and carries the answers as
 * text from one program to another. Entries pass through readEntries and parseEntries into ask;
 * formatAnswers and parseAnswers undo each other by way of escape and unescape. Nothing is kept
 * between calls. The wording of a question matters as much as its answer, because winecompare.cpp
 * pairs the rows of both sides by it.
 */
#include "probe.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <stdexcept>

namespace tornavel::settings::probe {

namespace {

// Runs one step past the end so that the last field needs no closing separator. Empty fields are
// kept: "a||b" split at '|' gives "a", "" and "b", and an empty line gives one empty field, so
// element 0 exists in every result.
std::vector<std::string> split(std::string_view line, char separator) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= line.size(); ++i) {
    if (i < line.size() && line[i] != separator) continue;
    fields.emplace_back(line.substr(start, i - start));
    start = i + 1;
  }
  return fields;
}

std::string connectionKey(const std::string& subkey) { return std::string(kConexiones) + "\\" + subkey; }

std::string readValue(const Platform& platform, const std::string& subkey, const std::string& value) {
  const auto key = platform.openLocalMachineKey(connectionKey(subkey));
  return key ? key->readString(value) : "(key not opened)";
}

// Leaves no raw tab or line break, so formatAnswers can use both as separators. Doubling the
// backslash keeps a literal backslash and t from coming back as a tab.
std::string escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

std::string unescape(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // A final backslash has nothing to escape and stays as it is; testing for it first keeps
    // s[++i] in range.
    if (s[i] != '\\' || i + 1 == s.size()) {
      out.push_back(s[i]);
      continue;
    }
    switch (s[++i]) {
      case 't':
        out.push_back('\t');
        break;
      case 'n':
        out.push_back('\n');
        break;
      case 'r':
        out.push_back('\r');
        break;
      default:
        out.push_back(s[i]);
    }
  }
  return out;
}

}  // namespace

std::vector<Entry> parseEntries(std::string_view text) {
  std::vector<Entry> entries;
  int number = 0;
  for (const std::string& raw : split(text, '\n')) {
    // Skipped lines count too, so the number in an error is the real line of the file.
    ++number;
    std::string line = raw;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string> f = split(line, '|');
    Entry e;
    // Field counts are exact: a '|' inside the data would make an eighth field, and the line would
    // be rejected.
    if (f[0] == "reg" && f.size() == 7 && (f[1] == "32" || f[1] == "64")) {
      e = Entry{Entry::Kind::Write, f[1], f[2], f[3], f[4], f[5], f[6]};
    } else if (f[0] == "find" && f.size() == 3) {
      e.kind = Entry::Kind::Find;
      e.subkey = f[1];
      e.expected = f[2];
    } else if (f[0] == "read" && f.size() == 4) {
      e.kind = Entry::Kind::Read;
      e.subkey = f[1];
      e.value = f[2];
      e.expected = f[3];
    } else {
      throw std::runtime_error("line " + std::to_string(number) + ": not an entry: " + line);
    }
    entries.push_back(std::move(e));
  }
  return entries;
}

std::vector<Entry> readEntries(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) throw std::runtime_error(fileName + ": cannot be opened");
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  try {
    return parseEntries(text);
  } catch (const std::runtime_error& e) {
    throw std::runtime_error(fileName + ": " + e.what());
  }
}

std::vector<Answer> ask(const Platform& platform, const std::vector<Entry>& entries) {
  std::vector<Answer> answers;
  answers.push_back({kFolderQuestion, platform.specialFolder(kCsidlCommonAppData)});

  std::vector<std::string> subkeys;
  // A key that does not open leaves the list empty and is answered as 0 connections, not as an
  // error.
  if (const auto key = platform.openLocalMachineKey(kConexiones)) subkeys = key->subKeyNames();
  answers.push_back({"number of connections", std::to_string(subkeys.size())});
  for (std::size_t i = 0; i < subkeys.size(); ++i)
    answers.push_back({"connection " + std::to_string(i + 1), subkeys[i]});

  std::vector<std::string> askedKeys;
  for (const Entry& e : entries) {
    switch (e.kind) {
      case Entry::Kind::Write:
        if (e.view == "32") {
          answers.push_back({e.subkey + " \\ " + e.value, readValue(platform, e.subkey, e.value)});
        } else if (std::find(askedKeys.begin(), askedKeys.end(), e.subkey) == askedKeys.end()) {
          // Several values may share one 64-bit subkey, but the question is only whether the key
          // opens, so it is asked once per spelling of the subkey.
          askedKeys.push_back(e.subkey);
          const bool opened = platform.openLocalMachineKey(connectionKey(e.subkey)) != nullptr;
          answers.push_back({"open " + e.subkey + " (64-bit view only)", opened ? "(opened)" : "(not opened)"});
        }
        break;
      case Entry::Kind::Find: {
        const auto it = std::find_if(subkeys.begin(), subkeys.end(),
                                     [&](const std::string& name) { return equalsIgnoringCase(name, e.subkey); });
        // Answers with the spelling the platform lists, not the one looked up, so a difference in
        // letter case between two platforms shows.
        answers.push_back({"look up " + e.subkey, it == subkeys.end() ? kNone : *it});
        break;
      }
      case Entry::Kind::Read:
        answers.push_back({e.subkey + " \\ " + e.value, readValue(platform, e.subkey, e.value)});
        break;
    }
  }
  return answers;
}

std::string formatAnswers(const std::vector<Answer>& answers) {
  std::ostringstream out;
  for (const Answer& a : answers) out << escape(a.question) << '\t' << escape(a.answer) << '\n';
  return out.str();
}

std::vector<Answer> parseAnswers(std::string_view text) {
  std::vector<Answer> answers;
  for (const std::string& line : split(text, '\n')) {
    if (line.empty()) continue;
    // The first raw tab is the separator, since those in the texts are escaped; unescaping has to
    // wait until after the cut.
    const std::size_t tab = line.find('\t');
    if (tab == std::string::npos) throw std::runtime_error("not an answer: " + line);
    answers.push_back(
        {unescape(std::string_view(line).substr(0, tab)), unescape(std::string_view(line).substr(tab + 1))});
  }
  return answers;
}

}  // namespace tornavel::settings::probe
