/* The yardstick for "Conectar": the least a client can do to get the same two
 * lists, straight through the Firebird client library. It attaches with the
 * same parameters, reads the warehouses and the concepts with isc_dsql_fetch
 * into their buffers, and lets go again. One untimed round warms the
 * library up, as the program's own first press does; the second round is
 * timed and printed in milliseconds, with the rows read and the CPU
 * milliseconds the process spent on it.
 *
 *   cfetch DATABASE PASSWORD
 */
#include <ibase.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static void check(const ISC_STATUS* st, const char* what) {
  if (st[0] == 1 && st[1]) {
    fprintf(stderr, "cfetch: %s failed\n", what);
    isc_print_status(st);
    exit(1);
  }
}

static void fetchAll(isc_db_handle* db, isc_tr_handle* tr, const char* sql, long* rows) {
  ISC_STATUS_ARRAY st;
  isc_stmt_handle stmt = 0;
  XSQLDA* out = (XSQLDA*)calloc(1, XSQLDA_LENGTH(3));
  out->version = SQLDA_VERSION1;
  out->sqln = 3;
  isc_dsql_alloc_statement2(st, db, &stmt);
  check(st, "alloc");
  isc_dsql_prepare(st, tr, &stmt, 0, sql, 3, out);
  check(st, "prepare");
  static char data[3][256];
  static short nulls[3];
  for (int i = 0; i < out->sqld; ++i) {
    out->sqlvar[i].sqldata = data[i];
    out->sqlvar[i].sqlind = &nulls[i];
  }
  isc_dsql_execute(st, tr, &stmt, 3, NULL);
  check(st, "execute");
  while (isc_dsql_fetch(st, &stmt, 3, out) == 0) ++*rows;
  isc_dsql_free_statement(st, &stmt, DSQL_drop);
  free(out);
}

static long round_trip(const char* path, const char* password) {
  char dpb[256];
  int n = 0;
  dpb[n++] = isc_dpb_version1;
#define ITEM(code, text)                       \
  do {                                         \
    dpb[n++] = (code);                         \
    dpb[n++] = (char)strlen(text);             \
    memcpy(dpb + n, (text), strlen(text));     \
    n += (int)strlen(text);                    \
  } while (0)
  ITEM(isc_dpb_lc_ctype, "None");
  ITEM(isc_dpb_user_name, "SYSDBA");
  ITEM(isc_dpb_password, password);
  ITEM(isc_dpb_sql_role_name, "USUARIO_MICROSIP");
  static const char tpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_nowait, isc_tpb_rec_version,
                             isc_tpb_read_committed};
  ISC_STATUS_ARRAY st;
  isc_db_handle db = 0;
  isc_tr_handle tr = 0;
  long rows = 0;
  isc_attach_database(st, 0, path, &db, (short)n, dpb);
  check(st, "attach");
  isc_start_transaction(st, &tr, 1, &db, (unsigned short)sizeof tpb, tpb);
  check(st, "start");
  fetchAll(&db, &tr, "select almacen_id,nombre, es_predet\r\nfrom almacenes\r\n", &rows);
  fetchAll(&db, &tr, "SELECT concepto_in_id, naturaleza, nombre\r\nFROM conceptos_in\r\nORDER BY 2,3\r\n", &rows);
  isc_rollback_transaction(st, &tr);
  isc_detach_database(st, &db);
  return rows;
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: cfetch DATABASE PASSWORD\n");
    return 2;
  }
  round_trip(argv[1], argv[2]);
  struct timespec t0, t1, c0, c1;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &c0);
  clock_gettime(CLOCK_MONOTONIC, &t0);
  const long rows = round_trip(argv[1], argv[2]);
  clock_gettime(CLOCK_MONOTONIC, &t1);
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &c1);
  printf("%.3f %ld %.3f\n", (t1.tv_sec - t0.tv_sec) * 1e3 + (t1.tv_nsec - t0.tv_nsec) / 1e6, rows,
         (c1.tv_sec - c0.tv_sec) * 1e3 + (c1.tv_nsec - c0.tv_nsec) / 1e6);
  return 0;
}
