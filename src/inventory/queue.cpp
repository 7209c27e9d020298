#include "inventory/queue.h"

#include <algorithm>
#include <functional>

#include "db/database.h"
#include "db/ending.h"
#include "inventory/lists.h"

namespace tornavel::inventory {
namespace {

const std::string kTable = std::to_string(kDocumentTable);

// Runs one statement in the open transaction (or a new one) and returns the
// rows it touched; neither commits nor rolls back.
std::int64_t runStatement(db::Transaction& tr, db::Statement& query, const std::vector<std::string>& lines,
                          const std::function<void()>& bind = {}) {
  tr.StartTransaction();
  query.Close();
  query.SQL().Clear();
  for (const std::string& line : lines) query.SQL().Add(line);
  if (bind) bind();
  query.ExecQuery();
  return query.RowsAffected();
}

// The one frame of every operation: the count is reported, and only then is
// the change committed, when accepted. Any failure rolls everything of the
// operation back before it is told.
Outcome operate(db::Transaction& tr, Report& report, Operation op, const std::function<std::int64_t()>& run) {
  try {
    // Between operations no transaction is open, unless an earlier one's
    // rollback failed: it still holds that operation's change, which this
    // one's commit would take along.
    if (tr.Active()) tr.Rollback();
    const std::int64_t count = run();
    const bool accepted = report.count(op, count);
    // Asked to end while the count was up: whoever read it has not accepted
    // the change, whatever the answer.
    if (db::ending::requested()) throw db::Error(kEndRequested);
    if (accepted)
      tr.Commit();
    else
      tr.Rollback();
    return {accepted ? Outcome::Kind::kCommitted : Outcome::Kind::kDeclined, op, count, {}};
  } catch (const std::exception& e) {
    try {
      tr.Rollback();
    } catch (const std::exception& r) {
      // When the rollback itself fails, that error is the one to see; the
      // window leaves it to its default error handler.
      if (report.rollbackFailed(e, r))
        return {Outcome::Kind::kRolledBack, op, 0, std::string(e.what()) + "\r" + r.what()};
      throw;
    }
    return {Outcome::Kind::kRolledBack, op, 0, e.what()};
  }
}

std::int64_t runQueue(db::Transaction& tr, db::Statement& query, const QueueRange& range) {
  return runStatement(tr, query, queueLines(range.inventoryConcept, range.warehouse), [&] {
    query.Params(0).AsDate(range.from);
    query.Params(1).AsDate(range.to);
  });
}

template <typename Record, typename IdOf>
bool listed(const std::vector<Record>& records, Filter id, IdOf idOf) {
  return !id || std::any_of(records.begin(), records.end(), [&](const Record& r) { return idOf(r) == *id; });
}

// Why the range's filters cannot be used, when one names none of the lists' records.
std::optional<std::string> unlisted(const QueueRange& range, const WarehouseList& warehouses,
                                    const ConceptList& concepts) {
  if (!listed(concepts.records(), range.inventoryConcept, [](const Concept& c) { return c.ID; }))
    return "no hay ningún concepto de inventarios con el número " + std::to_string(*range.inventoryConcept);
  if (!listed(warehouses.records(), range.warehouse, [](const Warehouse& a) { return a.id; }))
    return "no hay ningún almacén con el número " + std::to_string(*range.warehouse);
  return std::nullopt;
}

}  // namespace

std::vector<std::string> queueLines(Filter inventoryConcept, Filter warehouse) {
  std::vector<std::string> lines{
      "insert into exp_sync_id",
      "(tabla_id,id,d_tipo)",
      "select " + kTable + ",d.docto_in_id,'U'",
      "from doctos_in d",
      "where d.fecha between :f1 and :f2",
  };
  if (inventoryConcept) lines.push_back("  and d.concepto_in_id=" + std::to_string(*inventoryConcept));
  if (warehouse) lines.push_back("  and almacen_id=" + std::to_string(*warehouse));
  lines.push_back("order by d.docto_in_id");
  return lines;
}

std::vector<std::string> unqueueLines() { return {"delete from exp_sync_id", "where tabla_id=" + kTable}; }

std::string queueMessage(Operation op, std::int64_t count, bool simulated) {
  if (op == Operation::kCountQueued) return "Documentos de inventario en la cola: " + std::to_string(count);
  const bool one = count == 1;
  const std::string verb = simulated ? (one ? "enviaría" : "enviarían") : (one ? "enviará" : "enviarán");
  const std::string documents = one ? " un documento" : " " + std::to_string(count) + " documentos";
  if (op == Operation::kQueue) return "Se " + verb + documents;
  return (one ? "Ya no se " : "Ya NO se ") + verb + documents;
}

Outcome queueDocuments(db::Transaction& tr, db::Statement& query, Report& report, const QueueRange& range) {
  return operate(tr, report, Operation::kQueue, [&] { return runQueue(tr, query, range); });
}

Outcome queueListedDocuments(db::Transaction& tr, db::Statement& query, Report& report, const QueueRange& range) {
  WarehouseList warehouses;
  ConceptList concepts;
  try {
    std::int32_t defaultId = 0;
    warehouses.Open();
    concepts.Open();
    loadLists(tr, query, warehouses, concepts, defaultId);
  } catch (const std::exception& e) {
    return {Outcome::Kind::kRolledBack, Operation::kQueue, 0, e.what()};
  }
  if (std::optional<std::string> why = unlisted(range, warehouses, concepts))
    return {Outcome::Kind::kRefused, Operation::kQueue, 0, std::move(*why)};
  return queueDocuments(tr, query, report, range);
}

Outcome unqueueDocuments(db::Transaction& tr, db::Statement& query, Report& report) {
  return operate(tr, report, Operation::kUnqueue, [&] { return runStatement(tr, query, unqueueLines()); });
}

Outcome countQueued(db::Transaction& tr, db::Statement& query, Report& report) {
  tr.TRParams = {"read", "nowait", "rec_version", "read_committed"};
  return operate(tr, report, Operation::kCountQueued, [&] {
    runStatement(tr, query, {"select count(*) from exp_sync_id", "where tabla_id=" + kTable});
    return static_cast<std::int64_t>(query.Fields(0).AsInteger());
  });
}

}  // namespace tornavel::inventory
