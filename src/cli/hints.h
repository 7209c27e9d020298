#pragma once
// What the administrator can do about a failure, said after its text on
// lines of their own ("ayuda: ..."). The failure's text is the system's, and
// stays as it is; the journal keeps only that text's first line, so the
// hints never reach it.

#include <string>
#include <vector>

#include "db/errors.h"
#include "session/company.h"
#include "settings/platform.h"

namespace tornavel::cli {

// For a failure the database layer reported with `status`, told apart by its
// codes: nothing for one that cannot be told apart reliably.
std::vector<std::string> databaseHints(const std::vector<db::StatusCode>& status);

// Where the settings were looked for, when they named no database: the
// working folder and the two files, or the catalogue that was read and the
// Wine prefix it came from.
std::vector<std::string> settingsHints(const session::Company& company, const settings::Platform& platform);

// The hints as lines, each headed "ayuda: ".
std::string hintLines(const std::vector<std::string>& hints);

}  // namespace tornavel::cli
