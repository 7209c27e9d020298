#pragma once
// The window's login: the shared routine, with a failure shown in a box.

#include <string>
#include <string_view>

#include "app/messagebox.h"
#include "db/database.h"
#include "text/secret.h"

class QString;

namespace tornavel::app {

// Opens `LocalDB` anew as `user` with `pass`, with the fixed connection
// and transaction parameters. True when the connection is open; false after
// it has shown why not under "Error", with the connection closed.
// `libraryName` is the client library as the connection names it; tests
// name one that is missing.
bool ConectaBD(db::Database& LocalDB, db::Transaction& TranUPD, const std::string& user, std::string_view pass,
               MessageBox& box, const std::string& libraryName = db::kDefaultLibraryName);

// The password box's text in UTF-8, encoded straight into the buffer that
// wipes itself: QString::toUtf8 and toStdString would leave copies behind.
Secret typedPassword(const QString& typed);

}  // namespace tornavel::app
