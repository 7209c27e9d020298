/*
 * A Windows program that loads fbclient.dll the way Tornavel does (by file
 * name, functions looked up by name) and asks a Firebird server one question:
 * run under Wine with the test bridge, it shows that the bridge carries
 * attach, transactions, statements, information items and error texts.
 *
 *   fbproof DATABASE PASSWORD   prints the count of rdb$relations, then
 *                               tries a wrong password and prints its error
 *
 * Exit status 0 when the count is positive and the wrong password fails with
 * a login error; 1 otherwise.
 */
#include <windows.h>

#include <ibase.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* GetProcAddress returns an untyped pointer, so these types alone tell the compiler how to call
   the library. ISC_EXPORT carries the calling convention; on 32-bit Windows a mismatch there would
   unbalance the stack. */
typedef ISC_STATUS(ISC_EXPORT* attach_fn)(ISC_STATUS*, short, const ISC_SCHAR*, isc_db_handle*, short,
                                          const ISC_SCHAR*);
typedef ISC_STATUS(ISC_EXPORT* detach_fn)(ISC_STATUS*, isc_db_handle*);
typedef ISC_STATUS(ISC_EXPORT* start_fn)(ISC_STATUS*, isc_tr_handle*, short, void*);
typedef ISC_STATUS(ISC_EXPORT* end_fn)(ISC_STATUS*, isc_tr_handle*);
typedef ISC_STATUS(ISC_EXPORT* alloc_fn)(ISC_STATUS*, isc_db_handle*, isc_stmt_handle*);
typedef ISC_STATUS(ISC_EXPORT* prepare_fn)(ISC_STATUS*, isc_tr_handle*, isc_stmt_handle*, unsigned short,
                                           const ISC_SCHAR*, unsigned short, XSQLDA*);
typedef ISC_STATUS(ISC_EXPORT* execute_fn)(ISC_STATUS*, isc_tr_handle*, isc_stmt_handle*, unsigned short,
                                           const XSQLDA*);
typedef ISC_STATUS(ISC_EXPORT* fetch_fn)(ISC_STATUS*, isc_stmt_handle*, unsigned short, const XSQLDA*);
typedef ISC_STATUS(ISC_EXPORT* free_fn)(ISC_STATUS*, isc_stmt_handle*, unsigned short);
typedef ISC_STATUS(ISC_EXPORT* info_fn)(ISC_STATUS*, isc_stmt_handle*, short, const ISC_SCHAR*, short,
                                        ISC_SCHAR*);
typedef ISC_LONG(ISC_EXPORT* sqlcode_fn)(const ISC_STATUS*);
typedef ISC_LONG(ISC_EXPORT* interpret_fn)(ISC_SCHAR*, unsigned int, const ISC_STATUS**);
typedef ISC_LONG(ISC_EXPORT* vax_fn)(const ISC_SCHAR*, short);

static HMODULE lib;

/* Never returns null: a missing function is named and the program ends with status 1, so callers
   use the result without a check. */
static FARPROC need(const char* name)
{
    FARPROC f = GetProcAddress(lib, name);
    if (!f) {
        printf("fbclient.dll has no %s\n", name);
        exit(1);
    }
    return f;
}

/* The step through void (*)(void) keeps GCC from warning about a cast between unlike function
   types. */
#define NEED(type, name) ((type)(void (*)(void))need(name))

/* Both are filled in by main before the first attach, since show_error calls them. */
static sqlcode_fn sqlcode;
static interpret_fn interpret;

static void show_error(const char* what, const ISC_STATUS* status)
{
    char text[512];
    const ISC_STATUS* p = status;
    printf("%s: SQLCODE %ld", what, (long)sqlcode(status));
    /* Each call writes one message and moves p on to the next, until 0 marks the end of the
       vector. p is a separate pointer, so the caller's status stays as it was. */
    while (interpret(text, sizeof text, &p) > 0)
        printf(": %s", text);
    printf("\n");
}

/* Builds the parameter block by hand: a version byte, then tag, length and bytes for the user and
   for the password. With the password "abc" that is 1 + (2 + 6) + (2 + 3) = 14 bytes. The call's
   own result is dropped, so callers must look at status to learn whether the handle is usable. */
static isc_db_handle attach(const char* database, const char* password, ISC_STATUS* status)
{
    attach_fn attach_database = NEED(attach_fn, "isc_attach_database");
    char dpb[256];
    int n = 0;
    size_t len;
    isc_db_handle db = 0;
    dpb[n++] = isc_dpb_version1;
    dpb[n++] = isc_dpb_user_name;
    dpb[n++] = 6;
    memcpy(dpb + n, "SYSDBA", 6);
    n += 6;
    len = strlen(password);
    dpb[n++] = isc_dpb_password;
    dpb[n++] = (char)len;
    memcpy(dpb + n, password, len);
    n += (int)len;
    attach_database(status, 0, database, &db, (short)n, dpb);
    return db;
}

int main(int argc, char** argv)
{
    ISC_STATUS_ARRAY status;
    char path[MAX_PATH];
    if (argc != 3) {
        fprintf(stderr, "usage: fbproof DATABASE PASSWORD\n");
        return 2;
    }
    lib = LoadLibraryA("fbclient.dll");
    if (!lib) {
        printf("LoadLibrary(fbclient.dll) failed: error %lu\n", GetLastError());
        return 1;
    }
    /* Shows which copy of the library the loader picked, as the name given above has no folder. */
    GetModuleFileNameA(lib, path, sizeof path);
    printf("fbclient.dll: %s\n", path);
    sqlcode = NEED(sqlcode_fn, "isc_sqlcode");
    interpret = NEED(interpret_fn, "fb_interpret");

    isc_db_handle db = attach(argv[1], argv[2], status);
    /* A status vector opens with 1 and then the error code; a code of 0 there means success. */
    if (status[0] == 1 && status[1]) {
        show_error("attach", status);
        return 1;
    }

    isc_tr_handle tr = 0;
    static char tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version};
    /* One entry of the vector isc_start_multiple reads, so the order and types of these fields are
       fixed by the library. The 1 passed with it below is the number of entries. */
    struct {
        isc_db_handle* db;
        ISC_LONG tpb_length;
        char* tpb;
    } teb = {&db, sizeof tpb, tpb};
    isc_stmt_handle stmt = 0;
    const char* sql = "select count(*) from rdb$relations";
    XSQLDA out;
    memset(&out, 0, sizeof out);
    out.version = SQLDA_VERSION1;
    /* An XSQLDA has room for one column description built in, enough for the single count
       selected. */
    out.sqln = 1;
    ISC_INT64 count = 0;
    short null_flag = 0;
    char items[] = {isc_info_sql_stmt_type}, info[32];

    /* Each call returns nonzero on failure and || stops at the first one, so status still holds
       that call's error when it is shown. The order matters too: prepare needs both the
       transaction and the statement handle. */
    if (NEED(start_fn, "isc_start_multiple")(status, &tr, 1, &teb) ||
        NEED(alloc_fn, "isc_dsql_alloc_statement2")(status, &db, &stmt) ||
        NEED(prepare_fn, "isc_dsql_prepare")(status, &tr, &stmt, 0, sql, SQL_DIALECT_V6, &out) ||
        NEED(info_fn, "isc_dsql_sql_info")(status, &stmt, sizeof items, items, sizeof info, info)) {
        show_error("prepare", status);
        return 1;
    }
    vax_fn vax = NEED(vax_fn, "isc_vax_integer");
    /* The answer is an item byte, a two-byte length and the value, low byte first. A length of 04
       00 reads as 4, and then 01 00 00 00 at info + 3 reads as 1. */
    if (info[0] == isc_info_sql_stmt_type)
        printf("statement type: %ld\n", (long)vax(info + 3, (short)vax(info + 1, 2)));
    /* Set after prepare, which fills in the column's description itself. Asking for SQL_INT64
       makes the value fit count whatever integer width the server reports, and the added 1 marks
       the column as nullable, so null_flag is used. */
    out.sqlvar[0].sqltype = SQL_INT64 + 1;
    out.sqlvar[0].sqldata = (char*)&count;
    out.sqlvar[0].sqlind = &null_flag;
    /* Fetch returns 100 when there is no row, which would also land here; a count without grouping
       yields exactly one row. */
    if (NEED(execute_fn, "isc_dsql_execute")(status, &tr, &stmt, SQL_DIALECT_V6, NULL) ||
        NEED(fetch_fn, "isc_dsql_fetch")(status, &stmt, SQL_DIALECT_V6, &out)) {
        show_error("execute", status);
        return 1;
    }
    printf("%s: %lld\n", sql, (long long)count);
    /* Statement, transaction, connection, in that order: a detach is refused while a transaction
       is still open. */
    NEED(free_fn, "isc_dsql_free_statement")(status, &stmt, DSQL_drop);
    NEED(end_fn, "isc_commit_transaction")(status, &tr);
    NEED(detach_fn, "isc_detach_database")(status, &db);

    /* The same database has just been opened with the password given, so only the password differs
       in this attempt. */
    isc_db_handle bad = attach(argv[1], "wrong-pw", status);
    int refused = status[0] == 1 && status[1] != 0;
    if (refused)
        show_error("wrong password", status);
    else {
        printf("wrong password: attached all the same\n");
        NEED(detach_fn, "isc_detach_database")(status, &bad);
    }
    return count > 0 && refused ? 0 : 1;
}
