#pragma once
// What goes to the client library as text and what comes back from it: the
// encoding it takes names and login values in, and the message of an error
// composed from a status vector.

#include <string>
#include <string_view>

#include <ibase.h>

#include "db/client.h"
#include "db/errors.h"

namespace tornavel {
class Secret;
}

namespace tornavel::db {

inline bool failed(const ISC_STATUS* st) { return st[0] == 1 && st[1] != 0; }

// The component's path as it heads a message, followed by `sep`. The window's
// components carry the paths its operator's messages have always named; the
// command line's carry none, as a path of a window means nothing at a prompt.
inline std::string byOwner(const std::string& path, const char* sep) {
  return path.empty() ? std::string() : path + sep;
}

// The message of an error raised from a status vector: the component's path,
// the text of the SQL code, then every message of the vector, one a line.
DatabaseError composeError(const ClientApi& api, const std::string& path, const ISC_STATUS* status);

// The client takes the connection string and the login's values in the
// encoding it takes for the system's: the ANSI code page on Windows; elsewhere
// the locale's, in which the file system names files. It refuses any other
// bytes, and passes them on to the server in UTF-8. Elsewhere than on Windows,
// what the locale cannot hold is refused here, before anything is sent;
// `parameter` is the connection parameter the text is the value of, none for
// the database path. A password's characters are never named.
std::string toClientEncoding(const std::string& text, const std::string& parameter);
// The same, appended straight to `out`: for the values of the attach
// parameter block, the password among them.
void toClientEncoding(std::string_view text, const std::string& parameter, Secret& out);

}  // namespace tornavel::db
