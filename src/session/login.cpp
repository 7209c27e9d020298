#include "session/login.h"

#include <exception>
#include <optional>
#include <utility>

#include "db/database.h"
#include "text/secret.h"
#include "text/trim.h"

namespace tornavel::session {

std::string loginFailureText(int ibErrorCode, const std::string& message) {
  switch (ibErrorCode) {
    case db::isc_unavailable_code:
    case db::isc_host_unknown_code:
    case db::isc_network_error_code:
      return message;
    case db::isc_login_code:
      return "El nombre de usuario o la contraseña no son válidos";
    default:
      return "Error " + std::to_string(ibErrorCode) + "\r" + message;
  }
}

std::optional<LoginFailure> logInWithStatus(db::Database& connection, db::Transaction& transaction,
                                            const std::string& user, std::string_view pass,
                                            const std::string& libraryName) {
  try {
    connection.Close();
    connection.SQLDialect = 3;
    connection.LibraryName = libraryName;
    // The password's line lives in a buffer that wipes itself when this
    // returns, and reaches the connection only as a view, for this attach.
    constexpr std::string_view kPassword = "password=";
    Secret passwordLine(kPassword.size() + pass.size());
    passwordLine.append(kPassword);
    passwordLine.append(pass);
    const std::string userLine = "user_name=" + trimControls(user);
    const std::string_view params[] = {"lc_ctype=None", userLine, passwordLine.view(),
                                       "sql_role_name=USUARIO_MICROSIP"};
    transaction.TRParams = {"write", "nowait", "rec_version", "read_committed"};
    // Open throws whenever it does not connect; the Close above already
    // rolled back whatever the transaction had open, and a failed attach
    // starts none: a failure leaves nothing to roll back.
    connection.Open(params);
    return std::nullopt;
  } catch (const db::DatabaseError& e) {
    return LoginFailure{loginFailureText(e.IBErrorCode(), e.what()), e.status()};
  } catch (const std::exception& e) {
    return LoginFailure{e.what(), {}};
  }
}

std::optional<std::string> logIn(db::Database& connection, db::Transaction& transaction, const std::string& user,
                                 std::string_view pass, const std::string& libraryName) {
  std::optional<LoginFailure> failure = logInWithStatus(connection, transaction, user, pass, libraryName);
  if (!failure) return std::nullopt;
  return std::move(failure->text);
}

}  // namespace tornavel::session
