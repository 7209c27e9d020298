#include <algorithm>
#include <cctype>

#include "db/clienttext.h"
#include "db/database.h"
#include "text/secret.h"
#include "text/trim.h"

namespace tornavel::db {
namespace {

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

// The password is one of the lines: it is only ever looked at through views,
// and its bytes go straight into the block, whose buffer wipes itself.
Secret attachBlock(std::span<const std::string_view> lines) {
  // Room for every value at four bytes a character, more than any locale's
  // encoding takes, so that the block is never moved while it is built.
  std::size_t room = 1;
  for (const std::string_view raw : lines) room += 2 + 4 * raw.size();
  Secret dpb(room);
  dpb.push_back(static_cast<char>(isc_dpb_version1));
  for (const std::string_view raw : lines) {
    const std::string_view line = trimControlsView(raw);
    if (line.empty()) continue;
    const std::size_t eq = line.find('=');
    const std::string name = lower(trimControls(line.substr(0, eq)));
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
    dpb.push_back(static_cast<char>(code));
    const std::size_t lengthAt = dpb.size();
    dpb.push_back(0);
    if (eq != std::string_view::npos) toClientEncoding(line.substr(eq + 1), name, dpb);
    const std::size_t length = dpb.size() - lengthAt - 1;
    if (length > 255) throw Error("The value of the connection parameter \"" + name + "\" is too long");
    dpb.data()[lengthAt] = static_cast<char>(length);
  }
  return dpb;
}

std::string buildDpb(const std::vector<std::string>& lines) {
  const std::vector<std::string_view> views(lines.begin(), lines.end());
  return std::string(attachBlock(views).view());
}

std::string buildTpb(const std::vector<std::string>& lines) {
  static const std::pair<const char*, int> kItems[] = {
      {"consistency", isc_tpb_consistency},
      {"concurrency", isc_tpb_concurrency},
      {"wait", isc_tpb_wait},
      {"nowait", isc_tpb_nowait},
      {"read", isc_tpb_read},
      {"write", isc_tpb_write},
      {"read_committed", isc_tpb_read_committed},
      {"rec_version", isc_tpb_rec_version},
      {"no_rec_version", isc_tpb_no_rec_version},
  };
  std::string tpb(1, static_cast<char>(isc_tpb_version3));
  for (const std::string& raw : lines) {
    std::string name = lower(trimControls(raw));
    if (name.empty()) continue;
    if (name.rfind("isc_tpb_", 0) == 0) name.erase(0, 8);
    const auto it =
        std::find_if(std::begin(kItems), std::end(kItems), [&](const auto& item) { return name == item.first; });
    if (it == std::end(kItems)) throw Error("Unknown transaction parameter \"" + name + "\"");
    tpb += static_cast<char>(it->second);
  }
  return tpb;
}

}  // namespace tornavel::db
