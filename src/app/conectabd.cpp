#include "app/conectabd.h"

#include <optional>

#include "session/conecta.h"

namespace tornavel::app {

bool ConectaBD(db::Database& LocalDB, db::Transaction& TranUPD, const std::string& usuario, const std::string& pass,
               MessageBox& box, const std::string& libraryName) {
  const std::optional<std::string> failure = session::Conecta(LocalDB, TranUPD, usuario, pass, libraryName);
  if (!failure) return true;
  box.show(*failure, "Error", MB_OK | MB_ICONERROR);
  return false;
}

}  // namespace tornavel::app
