#pragma once
// What the administrator can do about a failure, said after its text on
// lines of their own ("ayuda: ..."). The failure's text is the system's, and
// stays as it is; the journal keeps only that text's first line, so the
// hints never reach it.

#include <string>
#include <vector>

#include "db/errors.h"

namespace tornavel::cli {

// For a failure the database layer reported with `status`, told apart by its
// codes: nothing for one that cannot be told apart reliably.
std::vector<std::string> databaseHints(const std::vector<db::StatusCode>& status);

// The hints as lines, each headed "ayuda: ".
std::string hintLines(const std::vector<std::string>& hints);

}  // namespace tornavel::cli
