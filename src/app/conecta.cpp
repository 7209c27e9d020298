/*
 * Opens a database connection under a user name and password and turns a failed attempt into text
 * for an error box. ConectaBD calls Conecta, which closes the connection, rewrites its parameters
 * and opens it again. An empty optional means connected; a string, even an empty one, means
 * failure. Database errors get their wording from loginFailureText, other standard exceptions keep
 * their own message.
 */
#include "app/conecta.h"

#include <exception>
#include <optional>

#include "db/database.h"
#include "db/wipe.h"

namespace tornavel::app {
namespace {

// Blanks and control characters around the user name are not part of it.
std::string trimBlanks(const std::string& s) {
  // Both bounds close in on the text: " ana " ends with b = 1 and e = 4, and blanks alone end with
  // b == e, giving an empty string. The casts keep bytes above 127, as in accented letters, from
  // comparing as negative and being cut off.
  std::size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

}  // namespace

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
    // The password's line must stay third, since it is filled and wiped below through index 2.
    LocalDB.DBParams = {
        "lc_ctype=None",
        "user_name=" + trimBlanks(usuario),
        "password=",
        "sql_role_name=USUARIO_MICROSIP",
    };
    // The password goes straight into its line, leaving no copy in a
    // temporary, and is wiped from it once the attach has been tried.
    std::string& passwordLine = LocalDB.DBParams[2];
    passwordLine.reserve(passwordLine.size() + pass.size());
    passwordLine += pass;
    // The destructor runs on both returns and also when Open throws, before the handlers below
    // build their text.
    struct ForgetPassword {
      std::string& line;
      ~ForgetPassword() { db::wipe(line); }
    } forget{passwordLine};
    TranUPD.TRParams = {"write", "nowait", "rec_version", "read_committed"};
    LocalDB.Open();
    if (LocalDB.Connected()) return std::nullopt;
    return std::string();
  } catch (const db::DatabaseError& e) {
    if (TranUPD.Active()) TranUPD.Rollback();
    return loginFailureText(e.IBErrorCode(), e.what());
  } catch (const std::exception& e) {
    return std::string(e.what());
  }
}

bool ConectaBD(db::Database& LocalDB, db::Transaction& TranUPD, const std::string& usuario, const std::string& pass,
               MessageBox& box, const std::string& libraryName) {
  const std::optional<std::string> failure = Conecta(LocalDB, TranUPD, usuario, pass, libraryName);
  if (!failure) return true;
  box.show(*failure, "Error", MB_OK | MB_ICONERROR);
  return false;
}

}  // namespace tornavel::app
