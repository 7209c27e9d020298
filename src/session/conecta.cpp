/*
 * Opens a database connection afresh and turns a failure into text to show. Conecta closes the
 * connection before changing its settings, sets the transaction's parameters, then attaches; a
 * database error is worded by loginFailureText, other standard exceptions by their own message.
 */
#include "session/conecta.h"

#include <exception>
#include <optional>

#include "db/database.h"
#include "db/wipe.h"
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

std::optional<std::string> Conecta(db::Database& LocalDB, db::Transaction& TranUPD, const std::string& usuario,
                                   const std::string& pass, const std::string& libraryName) {
  try {
    LocalDB.Close();
    LocalDB.SQLDialect = 3;
    LocalDB.LibraryName = libraryName;
    LocalDB.DBParams = {
        "lc_ctype=None",
        "user_name=" + trimControls(usuario),
        "password=",
        "sql_role_name=USUARIO_MICROSIP",
    };
    // The password goes straight into its line, leaving no copy in a
    // temporary, and is wiped from it once the attach has been tried.
    std::string& passwordLine = LocalDB.DBParams[2];
    passwordLine.reserve(passwordLine.size() + pass.size());
    passwordLine += pass;
    // Destroyed on leaving the try block, by return or by exception, so the wipe comes before a
    // catch handler runs. It refers into DBParams, which must not be resized or reassigned until
    // then.
    struct ForgetPassword {
      std::string& line;
      ~ForgetPassword() { db::wipe(line); }
    } forget{passwordLine};
    TranUPD.TRParams = {"write", "nowait", "rec_version", "read_committed"};
    LocalDB.Open();
    if (LocalDB.Connected()) return std::nullopt;
    // An empty text still counts as a failure; only nullopt means connected.
    return std::string();
  } catch (const db::DatabaseError& e) {
    if (TranUPD.Active()) TranUPD.Rollback();
    return loginFailureText(e.IBErrorCode(), e.what());
  } catch (const std::exception& e) {
    return std::string(e.what());
  }
}

}  // namespace tornavel::session
