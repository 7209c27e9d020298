#include "app/conecta.h"

#include <exception>

#include "db/database.h"

namespace tornavel::app {
namespace {

// Blanks and control characters around the user name are not part of it.
std::string trimBlanks(const std::string& s) {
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

bool ConectaBD(db::Database& LocalDB, db::Transaction& TranUPD, const std::string& usuario, const std::string& pass,
               MessageBox& box, const std::string& libraryName) {
  try {
    LocalDB.Close();
    LocalDB.SQLDialect = 3;
    LocalDB.LibraryName = libraryName;
    LocalDB.DBParams = {
        "lc_ctype=None",
        "user_name=" + trimBlanks(usuario),
        "password=" + pass,
        "sql_role_name=USUARIO_MICROSIP",
    };
    TranUPD.TRParams = {"write", "nowait", "rec_version", "read_committed"};
    LocalDB.Open();
    return LocalDB.Connected();
  } catch (const db::DatabaseError& e) {
    if (TranUPD.Active()) TranUPD.Rollback();
    box.show(loginFailureText(e.IBErrorCode(), e.what()), "Error", MB_OK | MB_ICONERROR);
  } catch (const std::exception& e) {
    box.show(e.what(), "Error", MB_OK | MB_ICONERROR);
  }
  return false;
}

}  // namespace tornavel::app
