#pragma once
// The window's login: the shared routine, with a failure shown in a box.

#include <string>

#include "app/messagebox.h"

namespace tornavel::db {
class Database;
class Transaction;
}  // namespace tornavel::db

namespace tornavel::app {

// Opens `LocalDB` anew as `usuario` with `pass`, with the fixed connection
// and transaction parameters. True when the connection is open; false after
// it has shown why not under "Error", with the connection closed.
// `libraryName` is the client library as the connection names it; tests
// name one that is missing.
bool ConectaBD(db::Database& LocalDB, db::Transaction& TranUPD, const std::string& usuario, const std::string& pass,
               MessageBox& box, const std::string& libraryName = "fbclient.dll");

}  // namespace tornavel::app
