#pragma once
// The Firebird client library is loaded at the first connect, not linked:
// the program must start and report plainly on a workstation without it.

#include <ibase.h>

#include <string>

namespace tornavel::db {

// Transaction existence block for isc_start_multiple.
struct TransactionBlock {
  isc_db_handle* database;
  int tpbLength;
  const char* tpb;
};

struct ClientApi {
  decltype(&::isc_attach_database) attach_database;
  decltype(&::isc_detach_database) detach_database;
  decltype(&::isc_start_multiple) start_multiple;
  decltype(&::isc_commit_transaction) commit_transaction;
  decltype(&::isc_rollback_transaction) rollback_transaction;
  decltype(&::isc_dsql_alloc_statement2) dsql_alloc_statement2;
  decltype(&::isc_dsql_prepare) dsql_prepare;
  decltype(&::isc_dsql_describe_bind) dsql_describe_bind;
  decltype(&::isc_dsql_describe) dsql_describe;
  decltype(&::isc_dsql_execute) dsql_execute;
  decltype(&::isc_dsql_fetch) dsql_fetch;
  decltype(&::isc_dsql_free_statement) dsql_free_statement;
  decltype(&::isc_dsql_sql_info) dsql_sql_info;
  decltype(&::isc_sqlcode) sqlcode;
  decltype(&::isc_sql_interprete) sql_interprete;
  decltype(&::fb_interpret) fb_interpret;  // null where the library lacks it
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  decltype(&::isc_interprete) isc_interprete;  // the older form, used then
#pragma GCC diagnostic pop
  decltype(&::isc_vax_integer) vax_integer;
  decltype(&::fb_cancel_operation) cancel_operation;  // null where the library lacks it
};

// The file the client library is loaded from for a library name as the
// connection stores it: "fbclient.dll" is the Windows name, and elsewhere
// the system's shared client stands for it.
std::string clientLibraryFile(const std::string& libraryName);

// Loads the library once per process and file name. Throws SystemError
// when the library or one of its entry points cannot be loaded.
const ClientApi& loadClient(const std::string& libraryName);

}  // namespace tornavel::db
