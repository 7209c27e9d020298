#include "cli/journal.h"

#include <cstdio>
#include <ctime>

namespace tornavel::cli {
namespace {

// One run is one line, and the fields are told apart by their tabs.
std::string folded(std::string text) {
  for (char& c : text)
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  return text;
}

// The texts are composed for message boxes, which break lines at a CR as at
// an LF; what follows the first break is detail.
std::string firstLine(const std::string& text) { return text.substr(0, text.find_first_of("\r\n")); }

// As a shell would need it to tell the words apart: a folder with a space in
// its name is one word.
std::string word(const std::string& w) {
  if (!w.empty() && w.find_first_of(" \t\r\n\"") == std::string::npos) return w;
  std::string quoted = "\"";
  for (const char c : w) {
    if (c == '"') quoted += '\\';
    quoted += c;
  }
  return quoted + '"';
}

std::string resultText(const JournalLine& line) {
  const std::string why = line.reason.empty() ? std::string() : ": " + firstLine(line.reason);
  switch (line.result) {
    case JournalResult::kCommitted:
      return "confirmado";
    case JournalResult::kSimulated:
      return "simulado";
    case JournalResult::kCounted:
      return "contado";
    case JournalResult::kListed:
      return "listado";
    case JournalResult::kRolledBack:
      return "deshecho" + why;
    case JournalResult::kUncertain:
      return "incierto" + why;
    case JournalResult::kRefusedUsage:
      return "rechazado (uso)" + why;
    case JournalResult::kRefusedSettings:
      return "rechazado (configuración)" + why;
    case JournalResult::kRefusedLogin:
      return "rechazado (conexión)" + why;
    case JournalResult::kUnexpected:
      break;
  }
  return "error" + why;
}

// Seconds since the epoch of the calendar time in `tm`, read as UTC.
long long secondsAsUtc(const std::tm& tm) {
  using namespace std::chrono;
  const sys_days days{year{tm.tm_year + 1900} / month{static_cast<unsigned>(tm.tm_mon + 1)} /
                      day{static_cast<unsigned>(tm.tm_mday)}};
  return days.time_since_epoch().count() * 86400LL + tm.tm_hour * 3600LL + tm.tm_min * 60LL + tm.tm_sec;
}

}  // namespace

std::string journalText(const JournalLine& line) {
  // Each piece appended, not a literal + a string, which is inserted, and
  // there GCC 12 at -O2 warns falsely (-Wrestrict, GCC bug 105329).
  std::string request;
  for (const std::string& w : line.request) request.append(request.empty() ? "" : " ").append(word(w));
  const std::string fields[] = {
      line.time,
      "equipo=" + line.machine,
      "usuario=" + line.user,
      "orden=" + request,
      "documentos=" + (line.count ? std::to_string(*line.count) : std::string("-")),
      "resultado=" + resultText(line),
      "estado=" + std::to_string(line.status),
  };
  std::string text;
  for (const std::string& f : fields) text.append(text.empty() ? "" : "\t").append(folded(f));
  return text + '\n';
}

std::string localTimestamp(std::chrono::system_clock::time_point at) {
  const std::time_t t = std::chrono::system_clock::to_time_t(at);
  std::tm local{}, utc{};
  // The zone is read anew: the one the program started in may have been
  // changed for it since (TZ).
#ifdef _WIN32
  _tzset();
  localtime_s(&local, &t);
  gmtime_s(&utc, &t);
#else
  tzset();
  localtime_r(&t, &local);
  gmtime_r(&t, &utc);
#endif
  // The C library gives no portable offset (Windows has no tm_gmtoff, and
  // its %z is the zone's name); it is the distance between the two clocks.
  const int minutes = static_cast<int>((secondsAsUtc(local) - secondsAsUtc(utc)) / 60);
  const int away = (minutes < 0 ? -minutes : minutes) % (24 * 60);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, minutes < 0 ? '-' : '+', away / 60,
                away % 60);
  return text;
}

}  // namespace tornavel::cli
