/*
 * Logs in through the session layer, shows a failure in an error box, and encodes a typed password
 * for that login.
 */
#include "app/conectabd.h"

#include <QString>
#include <QStringEncoder>
#include <optional>

#include "session/login.h"

namespace tornavel::app {

bool ConectaBD(db::Database& LocalDB, db::Transaction& TranUPD, const std::string& user, std::string_view pass,
               MessageBox& box, const std::string& libraryName) {
  const std::optional<std::string> failure = session::logIn(LocalDB, TranUPD, user, pass, libraryName);
  if (!failure) return true;
  box.show(*failure, "Error", MB_OK | MB_ICONERROR);
  return false;
}

Secret typedPassword(const QString& typed) {
  QStringEncoder toUtf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
  // requiredSpace gives an upper bound for the encoded length, so the encoder cannot overrun the
  // buffer; the lambda returns the bytes really written, end pointer minus start.
  Secret pass(static_cast<std::size_t>(toUtf8.requiredSpace(typed.size())));
  pass.appendWith(
      [&](char* at, std::size_t) { return static_cast<std::size_t>(toUtf8.appendToBuffer(at, typed) - at); });
  return pass;
}

}  // namespace tornavel::app
