// One press of "Enviar" and one of "NO Enviar" over a company with many
// documents, on the private server: the whole selection is one statement on
// the server, so the time should grow with the documents queued, not with
// round trips.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>

#include "app/boxreport.h"
#include "db/database.h"
#include "inventory/queue.h"
#include "support/fbtest.h"
#include "support/recordingbox.h"

namespace {

using namespace std::chrono;
using tornavel::test::FbServer;
using tornavel::test::TestDatabase;

std::unique_ptr<TestDatabase> company(int documents) {
  auto db = std::make_unique<TestDatabase>("queue_bench_" + std::to_string(documents));
  tornavel::test::createCompanySchema(*db);
  db->exec({"CREATE INDEX doctos_in_fecha ON doctos_in (fecha)",
            // Numbers 1..n from a cross join of a system table.
            "INSERT INTO doctos_in SELECT n, DATEADD(MOD(n, 365) DAY TO DATE '2026-01-01'), MOD(n, 9), MOD(n, 4) "
            "FROM (SELECT ROW_NUMBER() OVER () AS n FROM rdb$types a CROSS JOIN rdb$types b ROWS " +
                std::to_string(documents) + ")"});
  return db;
}

void BM_EnviarThenNoEnviar(benchmark::State& state) {
  if (!FbServer::configured()) {
    state.SkipWithError("start scripts/fbserver and source its env first");
    return;
  }
  const auto db = company(static_cast<int>(state.range(0)));
  tornavel::db::Database LocalDB;
  tornavel::db::Transaction TranUPD(LocalDB);
  tornavel::db::Statement Query(LocalDB, TranUPD);
  LocalDB.DBName = db->path();
  LocalDB.DBParams = {"lc_ctype=None", "user_name=SYSDBA", "password=" + FbServer::password()};
  LocalDB.Open();
  tornavel::test::RecordingBox box;
  tornavel::app::BoxReport report(box);
  for (auto _ : state) {
    tornavel::inventory::queueDocuments(TranUPD, Query, report,
                                        {2026y / 1 / 1, 2026y / 12 / 31, std::nullopt, std::nullopt});
    tornavel::inventory::unqueueDocuments(TranUPD, Query, report);
  }
  std::printf("last boxes: %s / %s\n", box.shown.at(box.shown.size() - 2).text.c_str(), box.shown.back().text.c_str());
}
BENCHMARK(BM_EnviarThenNoEnviar)->Arg(1000)->Arg(50000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
