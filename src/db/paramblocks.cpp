#include <algorithm>
#include <cctype>

#include "db/clienttext.h"
#include "db/database.h"
#include "db/wipe.h"
#include "text/trim.h"

namespace tornavel::db {
namespace {

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

std::string buildDpb(const std::vector<std::string>& lines) {
  std::string dpb(1, static_cast<char>(isc_dpb_version1));
  for (const std::string& raw : lines) {
    const std::string line = trimControls(raw);
    if (line.empty()) continue;
    const std::size_t eq = line.find('=');
    const std::string name = lower(trimControls(line.substr(0, eq)));
    std::string value = eq == std::string::npos ? std::string() : toClientEncoding(line.substr(eq + 1), name);
    int code;
    if (name == "lc_ctype")
      code = isc_dpb_lc_ctype;
    else if (name == "user_name")
      code = isc_dpb_user_name;
    else if (name == "password")
      code = isc_dpb_password;
    else if (name == "sql_role_name")
      code = isc_dpb_sql_role_name;
    else
      throw Error("Unknown connection parameter \"" + name + "\"");
    if (value.size() > 255) {
      wipe(value);
      throw Error("The value of the connection parameter \"" + name + "\" is too long");
    }
    dpb += static_cast<char>(code);
    dpb += static_cast<char>(value.size());
    dpb += value;
    wipe(value);
  }
  return dpb;
}

std::string buildTpb(const std::vector<std::string>& lines) {
  static const std::pair<const char*, int> kItems[] = {
      {"consistency", isc_tpb_consistency}, {"concurrency", isc_tpb_concurrency},
      {"wait", isc_tpb_wait},               {"nowait", isc_tpb_nowait},
      {"read", isc_tpb_read},               {"write", isc_tpb_write},
      {"read_committed", isc_tpb_read_committed},
      {"rec_version", isc_tpb_rec_version}, {"no_rec_version", isc_tpb_no_rec_version},
  };
  std::string tpb(1, static_cast<char>(isc_tpb_version3));
  for (const std::string& raw : lines) {
    std::string name = lower(trimControls(raw));
    if (name.empty()) continue;
    if (name.rfind("isc_tpb_", 0) == 0) name.erase(0, 8);
    const auto it = std::find_if(std::begin(kItems), std::end(kItems),
                                 [&](const auto& item) { return name == item.first; });
    if (it == std::end(kItems)) throw Error("Unknown transaction parameter \"" + name + "\"");
    tpb += static_cast<char>(it->second);
  }
  return tpb;
}

}  // namespace tornavel::db
