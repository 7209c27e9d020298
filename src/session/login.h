#pragma once
// The login to the company database as SYSDBA with the role and the fixed
// connection and transaction parameters. The window and the command line log
// in through the same routine; only the way a failure reaches the person
// differs (a message box, or standard error).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/errors.h"

#include "db/database.h"

namespace tornavel::session {

// The user every login is made as: the window puts it into its user box,
// the command line logs in as it and names it when it asks for the password.
inline constexpr char kLoginUser[] = "SYSDBA";

// Opens `connection` anew as `user` with `pass`, what `transaction` (one of
// the connection's) had open rolled back first, and sets the parameters the
// transaction starts with. Nothing when the connection is open; otherwise the
// words the failure is reported in, with the connection closed and nothing of
// `transaction` open. The password is only looked at: it is the caller's to
// keep in a Secret, and no copy of it outlives this call.
std::optional<std::string> logIn(db::Database& connection, db::Transaction& transaction, const std::string& user,
                                 std::string_view pass, const std::string& libraryName = db::kDefaultLibraryName);

// A failed login: its words, and the codes of the status vector they were
// composed from (none when the failure was not the server's or the client's).
struct LoginFailure {
  std::string text;
  std::vector<db::StatusCode> status;
};

// The same login, for a face that says more about a failure than its words.
std::optional<LoginFailure> logInWithStatus(db::Database& connection, db::Transaction& transaction,
                                            const std::string& user, std::string_view pass,
                                            const std::string& libraryName = "fbclient.dll");

// The words a failed login is reported in.
std::string loginFailureText(int ibErrorCode, const std::string& message);

}  // namespace tornavel::session
