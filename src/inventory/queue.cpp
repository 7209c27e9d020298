#include "inventory/queue.h"

#include <exception>
#include <functional>
#include <optional>

#include "db/database.h"
#include "db/ending.h"
#include "text/integer.h"

namespace tornavel::inventory {
namespace {

// A filter value reaches the statement text only as a number.
std::string filterId(const std::string& value) {
  const std::optional<std::string> id = integerText(value);
  if (!id) throw db::Error("'" + value + "' is not a valid integer value");
  return *id;
}

// Runs one queue statement in the open transaction (or a new one) and
// returns the rows it touched; neither commits nor rolls back.
std::int64_t runQueueStatement(db::Transaction& tr, db::Statement& query,
                               const std::function<std::vector<std::string>()>& lines,
                               const std::function<void()>& bind) {
  tr.StartTransaction();
  query.Close();
  query.SQL().Clear();
  for (const std::string& line : lines()) query.SQL().Add(line);
  bind();
  query.ExecQuery();
  return query.RowsAffected();
}

// The frame both buttons share: the count is shown, and only then is the
// change committed. Any failure rolls everything of the press back before it
// is reported.
void pressButton(db::Transaction& tr, Report& report, const std::function<std::int64_t()>& run, Operacion op) {
  try {
    const std::int64_t count = run();
    report.count(queueMessage(op, count));
    // Asked to end while the count was up: the box was closed for the
    // operator, who has not accepted the change.
    if (db::ending::requested()) {
      if (tr.Active()) tr.Rollback();
      return;
    }
    tr.Commit();
  } catch (const std::exception& e) {
    // Not guarded: when the rollback itself fails, that error is the one
    // the operator must see, through the default error handler.
    tr.Rollback();
    report.error(e.what());
  }
}

}  // namespace

std::vector<std::string> enviarLines(const std::string& conInv, const std::string& alm) {
  std::vector<std::string> lines{
      "insert into exp_sync_id",
      "(tabla_id,id,d_tipo)",
      "select 1012,d.docto_in_id,'U'",
      "from doctos_in d",
      "where d.fecha between :f1 and :f2",
  };
  if (conInv != "-1") lines.push_back("  and d.concepto_in_id=" + filterId(conInv));
  if (alm != "-1") lines.push_back("  and almacen_id=" + filterId(alm));
  lines.push_back("order by d.docto_in_id");
  return lines;
}

std::vector<std::string> noEnviarLines() { return {"delete from exp_sync_id", "where tabla_id=1012"}; }

std::string queueMessage(Operacion op, std::int64_t count, bool simulated) {
  const bool one = count == 1;
  const std::string verb = simulated ? (one ? "enviaría" : "enviarían") : (one ? "enviará" : "enviarán");
  const std::string documents = one ? " un documento" : " " + std::to_string(count) + " documentos";
  if (op == Operacion::kEnviar) return "Se " + verb + documents;
  return (one ? "Ya no se " : "Ya NO se ") + verb + documents;
}

std::int64_t ejecutaEnviar(db::Transaction& tr, db::Statement& query, std::chrono::year_month_day desde,
                           std::chrono::year_month_day hasta, const std::string& conInv, const std::string& alm) {
  return runQueueStatement(tr, query, [&] { return enviarLines(conInv, alm); }, [&] {
    query.Params(0).AsDate(desde);
    query.Params(1).AsDate(hasta);
  });
}

std::int64_t ejecutaNoEnviar(db::Transaction& tr, db::Statement& query) {
  return runQueueStatement(tr, query, noEnviarLines, [] {});
}

std::int64_t cuentaPendientes(db::Transaction& tr, db::Statement& query) {
  tr.StartTransaction();
  query.Close();
  query.SQL().Clear();
  query.SQL().Add("select count(*) from exp_sync_id");
  query.SQL().Add("where tabla_id=1012");
  query.ExecQuery();
  return query.Fields(0).AsInteger();
}

void Enviar(db::Transaction& tr, db::Statement& query, Report& report, std::chrono::year_month_day desde,
            std::chrono::year_month_day hasta, const std::string& conInv, const std::string& alm) {
  pressButton(
      tr, report, [&] { return ejecutaEnviar(tr, query, desde, hasta, conInv, alm); }, Operacion::kEnviar);
}

void NoEnviar(db::Transaction& tr, db::Statement& query, Report& report) {
  pressButton(tr, report, [&] { return ejecutaNoEnviar(tr, query); }, Operacion::kNoEnviar);
}

}  // namespace tornavel::inventory
