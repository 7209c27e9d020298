#pragma once
// The questions scripts/test-windows puts to a platform's registry and shell
// folder, shared by the Windows layer's own tests (cross-built, run under
// Wine) and by the Linux reader's comparison with them, so that both sides
// answer exactly the same questions about the same Wine prefix. Standard C++
// only: it is built with the cross compiler too.

#include <string>
#include <string_view>
#include <vector>

#include "settings/platform.h"

namespace tornavel::settings::probe {

inline constexpr const char* kConexiones = "SOFTWARE\\Microsip\\Conexiones";
inline constexpr const char* kFolderQuestion = "common application data";
// Stands for "none" in registry.txt and in the answers.
inline constexpr const char* kNone = "-";

// One line of registry.txt (its header says what the fields mean).
struct Entry {
  enum class Kind { Write, Find, Read };
  Kind kind = Kind::Write;
  std::string view;      // Write: "32" or "64"
  std::string subkey;    // Write, Read; Find: the name looked up
  std::string value;     // Write, Read
  std::string type;      // Write: REG_SZ ...
  std::string data;      // Write: as reg.exe takes it
  std::string expected;  // Write, Read: the text; Find: the subkey; kNone for absent
};

// Throws std::runtime_error naming the line on a malformed entry.
std::vector<Entry> parseEntries(std::string_view text);
std::vector<Entry> readEntries(const std::string& fileName);

struct Answer {
  std::string question;
  std::string answer;
};

// The platform's answers to every question the entries imply, in a fixed order.
std::vector<Answer> ask(const Platform& platform, const std::vector<Entry>& entries);

// One answer a line: the question, a tab, the answer; tabs, line breaks and
// backslashes escaped so any text survives.
std::string formatAnswers(const std::vector<Answer>& answers);
std::vector<Answer> parseAnswers(std::string_view text);

}  // namespace tornavel::settings::probe
