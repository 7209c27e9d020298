// "Enviar" and "NO Enviar" as the window runs them, over a connection opened
// once, driven from standard input so that a driver can alternate them with
// its reference in the same session. Each line "enviar" or "noenviar" runs
// one press and answers with its milliseconds (statement, count and commit)
// and the text of the box the operator would read.
//
//   queue_press DATABASE PASSWORD
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>

#include "app/boxreport.h"
#include "app/messagebox.h"
#include "db/database.h"
#include "inventory/queue.h"

namespace {

// The operator reads the count at once.
class Box : public tornavel::app::MessageBox {
 public:
  std::string last;
  int show(const std::string& text, const std::string&, unsigned) override {
    last = text;
    return tornavel::app::IDOK;
  }
};

}  // namespace

int main(int argc, char** argv) {
  using namespace std::chrono;
  if (argc != 3) {
    std::fputs("usage: queue_press DATABASE PASSWORD\n", stderr);
    return 2;
  }
  tornavel::db::Database LocalDB;
  tornavel::db::Transaction TranUPD(LocalDB);
  tornavel::db::Statement Query(LocalDB, TranUPD);
  LocalDB.DBName = argv[1];
  LocalDB.DBParams = {"lc_ctype=None", "user_name=SYSDBA", std::string("password=") + argv[2],
                      "sql_role_name=USUARIO_MICROSIP"};
  LocalDB.Open();
  Box box;
  tornavel::app::BoxReport report(box);
  for (std::string line; std::getline(std::cin, line);) {
    const auto t0 = steady_clock::now();
    if (line == "enviar")
      tornavel::inventory::queueDocuments(TranUPD, Query, report,
                                          {2026y / 1 / 1, 2026y / 12 / 31, std::nullopt, std::nullopt});
    else if (line == "noenviar")
      tornavel::inventory::unqueueDocuments(TranUPD, Query, report);
    else
      break;
    const double ms = duration<double, std::milli>(steady_clock::now() - t0).count();
    std::printf("%.3f %s\n", ms, box.last.c_str());
    std::fflush(stdout);
  }
  return 0;
}
