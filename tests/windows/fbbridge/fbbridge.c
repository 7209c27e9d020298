/*
 * fbclient.dll for tests under Wine: a Wine builtin DLL whose exports are the
 * client-library functions Tornavel resolves, each handing its call to the
 * Linux libfbclient.so.2 of the same architecture. Test scaffolding only; a
 * workstation has the real fbclient.dll of its ERP.
 *
 * The data crosses unchanged (pointers, ISC_STATUS and ISC_LONG have the same
 * size and layout on both sides for one architecture); only the calling
 * convention differs: Windows callers use stdcall, the Linux library cdecl.
 */
#include <stdarg.h>
#include <windef.h>

/*
 * winegcc compiles for Windows, so ibase.h would declare the Linux library's
 * functions stdcall and every call through them would unbalance the stack.
 * Hidden here, the Linux declarations come out as the library was built.
 */
#pragma push_macro("WIN32")
#pragma push_macro("_WIN32")
#pragma push_macro("__WIN32__")
#undef WIN32
#undef _WIN32
#undef __WIN32__
#include <ibase.h>
#pragma pop_macro("__WIN32__")
#pragma pop_macro("_WIN32")
#pragma pop_macro("WIN32")

#include <winbase.h>
#include <winnls.h>
#include <string.h>

/*
 * A Windows client takes the file name and the login's values in the ANSI
 * code page and hands them to the server in UTF-8; the Linux client under it
 * takes its locale's encoding, UTF-8 here. Converted so, an accented company
 * opens through the bridge as it would through the real client.
 */
static int acp_to_utf8(const char* in, int in_len, char* out, int out_size)
{
    WCHAR wide[1024];
    int n = in_len ? MultiByteToWideChar(CP_ACP, 0, in, in_len, wide, 1024) : 0;
    if (in_len && n <= 0) return -1;
    n = n ? WideCharToMultiByte(CP_UTF8, 0, wide, n, out, out_size, NULL, NULL) : 0;
    return in_len && n <= 0 ? -1 : n;
}

/* The other way for what the client says: its texts name files in UTF-8. */
static void utf8_to_acp_in_place(char* text, int size)
{
    WCHAR wide[1024];
    int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, wide, 1024);
    if (n > 0) WideCharToMultiByte(CP_ACP, 0, wide, -1, text, size, NULL, NULL);
}

/*
 * With TORNAVEL_BRIDGE_JOURNAL naming a file, each connection and transaction
 * call is appended to it as one line, its name and whether it failed, in one
 * write: a test can then tell what the program did before Windows ended it,
 * which the server alone cannot (it rolls back a vanished client too).
 */
static ISC_STATUS journal(const char* call, ISC_STATUS r)
{
    char path[1024], line[64];
    DWORD n = GetEnvironmentVariableA("TORNAVEL_BRIDGE_JOURNAL", path, sizeof path), written;
    HANDLE f;
    if (n == 0 || n >= sizeof path) return r;
    f = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_ALWAYS,
                    FILE_ATTRIBUTE_NORMAL, NULL);
    if (f == INVALID_HANDLE_VALUE) return r;
    strcpy(line, call);
    strcat(line, r ? " failed\n" : " ok\n");
    n = (DWORD)strlen(line);
    WriteFile(f, line, n, &written, NULL);
    CloseHandle(f);
    return r;
}

ISC_STATUS WINAPI bridge_attach_database(ISC_STATUS* st, short len, const ISC_SCHAR* name,
                                         isc_db_handle* db, short dpb_len, const ISC_SCHAR* dpb)
{
    char file[1024], block[1024];
    int n = acp_to_utf8(name, len ? len : (int)strlen(name), file, sizeof file - 1), at = 1, i = 1;
    ISC_STATUS r;
    if (n < 0 || dpb_len < 1 || dpb_len > 255 * 4) return isc_attach_database(st, len, name, db, dpb_len, dpb);
    file[n] = 0;
    block[0] = dpb[0];
    /* Every item the program sends is a string: tag, length, bytes. */
    while (i + 1 < dpb_len) {
        int tag = (unsigned char)dpb[i], l = (unsigned char)dpb[i + 1], m;
        if (i + 2 + l > dpb_len) break;
        m = acp_to_utf8(dpb + i + 2, l, block + at + 2, 255);
        if (m < 0 || m > 255) m = 0;
        block[at] = (char)tag;
        block[at + 1] = (char)m;
        at += 2 + m;
        i += 2 + l;
    }
    r = isc_attach_database(st, 0, file, db, (short)at, block);
    SecureZeroMemory(block, sizeof block);
    return journal("attach", r);
}

ISC_STATUS WINAPI bridge_detach_database(ISC_STATUS* st, isc_db_handle* db)
{
    return journal("detach", isc_detach_database(st, db));
}

/* The vector of (database, TPB length, TPB) is the same on both sides. */
ISC_STATUS WINAPI bridge_start_multiple(ISC_STATUS* st, isc_tr_handle* tr, short count, void* teb)
{
    return journal("start", isc_start_multiple(st, tr, count, teb));
}

ISC_STATUS WINAPI bridge_commit_transaction(ISC_STATUS* st, isc_tr_handle* tr)
{
    return journal("commit", isc_commit_transaction(st, tr));
}

ISC_STATUS WINAPI bridge_rollback_transaction(ISC_STATUS* st, isc_tr_handle* tr)
{
    return journal("rollback", isc_rollback_transaction(st, tr));
}

ISC_STATUS WINAPI bridge_dsql_alloc_statement2(ISC_STATUS* st, isc_db_handle* db, isc_stmt_handle* stmt)
{
    return isc_dsql_alloc_statement2(st, db, stmt);
}

ISC_STATUS WINAPI bridge_dsql_prepare(ISC_STATUS* st, isc_tr_handle* tr, isc_stmt_handle* stmt,
                                      unsigned short len, const ISC_SCHAR* sql, unsigned short dialect,
                                      XSQLDA* out)
{
    return isc_dsql_prepare(st, tr, stmt, len, sql, dialect, out);
}

ISC_STATUS WINAPI bridge_dsql_describe_bind(ISC_STATUS* st, isc_stmt_handle* stmt,
                                            unsigned short version, XSQLDA* in)
{
    return isc_dsql_describe_bind(st, stmt, version, in);
}

ISC_STATUS WINAPI bridge_dsql_describe(ISC_STATUS* st, isc_stmt_handle* stmt,
                                       unsigned short version, XSQLDA* out)
{
    return isc_dsql_describe(st, stmt, version, out);
}

ISC_STATUS WINAPI bridge_dsql_execute(ISC_STATUS* st, isc_tr_handle* tr, isc_stmt_handle* stmt,
                                      unsigned short version, const XSQLDA* in)
{
    return isc_dsql_execute(st, tr, stmt, version, in);
}

ISC_STATUS WINAPI bridge_dsql_fetch(ISC_STATUS* st, isc_stmt_handle* stmt, unsigned short version,
                                    const XSQLDA* out)
{
    return isc_dsql_fetch(st, stmt, version, out);
}

ISC_STATUS WINAPI bridge_dsql_free_statement(ISC_STATUS* st, isc_stmt_handle* stmt, unsigned short option)
{
    return isc_dsql_free_statement(st, stmt, option);
}

ISC_STATUS WINAPI bridge_dsql_sql_info(ISC_STATUS* st, isc_stmt_handle* stmt, short items_len,
                                       const ISC_SCHAR* items, short buf_len, ISC_SCHAR* buf)
{
    return isc_dsql_sql_info(st, stmt, items_len, items, buf_len, buf);
}

ISC_LONG WINAPI bridge_sqlcode(const ISC_STATUS* st)
{
    return isc_sqlcode(st);
}

void WINAPI bridge_sql_interprete(short code, ISC_SCHAR* buf, short len)
{
    isc_sql_interprete(code, buf, len);
}

ISC_LONG WINAPI bridge_fb_interpret(ISC_SCHAR* buf, unsigned int len, const ISC_STATUS** st)
{
    ISC_LONG n = fb_interpret(buf, len, st);
    if (n > 0) {
        utf8_to_acp_in_place(buf, (int)len);
        n = (ISC_LONG)strlen(buf);
    }
    return n;
}

/* The old form, for a program that finds no fb_interpret. */
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
ISC_LONG WINAPI bridge_interprete(ISC_SCHAR* buf, ISC_STATUS** st)
{
    return isc_interprete(buf, st);
}

ISC_LONG WINAPI bridge_vax_integer(const ISC_SCHAR* p, short len)
{
    return isc_vax_integer(p, len);
}

/* The test suite's own calls: creating a database is a statement of its own. */
ISC_STATUS WINAPI bridge_dsql_execute_immediate(ISC_STATUS* st, isc_db_handle* db, isc_tr_handle* tr,
                                                unsigned short len, const ISC_SCHAR* sql,
                                                unsigned short dialect, const XSQLDA* in)
{
    return isc_dsql_execute_immediate(st, db, tr, len, sql, dialect, in);
}

ISC_STATUS WINAPI bridge_drop_database(ISC_STATUS* st, isc_db_handle* db)
{
    return isc_drop_database(st, db);
}
