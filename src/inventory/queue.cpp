#include "inventory/queue.h"

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "db/database.h"
#include "db/ending.h"
#include "inventory/lists.h"

namespace tornavel::inventory {
namespace {

const std::string kTable = std::to_string(kDocumentTable);

// An outcome with what an operation knows when it ends, the choices' parts
// left empty: set member by member, as an initializer list that leaves
// members out is what -Wmissing-field-initializers warns about.
Outcome outcomeOf(Outcome::Kind kind, Operation op, std::int64_t count, std::string error = {}) {
  Outcome o;
  o.kind = kind;
  o.op = op;
  o.count = count;
  o.error = std::move(error);
  return o;
}

// The documents of a range: the lines every statement over them shares.
std::vector<std::string> rangeLines(Filter inventoryConcept, Filter warehouse) {
  std::vector<std::string> lines{"where d.fecha between :f1 and :f2"};
  if (inventoryConcept) lines.push_back("  and d.concepto_in_id=" + std::to_string(*inventoryConcept));
  if (warehouse) lines.push_back("  and almacen_id=" + std::to_string(*warehouse));
  return lines;
}

// An operation rolled back for `failure`, said in `text`.
Outcome rolledBack(Operation op, const std::exception& failure, std::string text) {
  Outcome o = outcomeOf(Outcome::Kind::kRolledBack, op, 0, std::move(text));
  if (const auto* database = dynamic_cast<const db::DatabaseError*>(&failure)) o.errorStatus = database->status();
  return o;
}

// Starts the operation's transaction (operate has ended any that was open),
// runs one statement in it and returns the rows it touched; neither commits
// nor rolls back.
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
    return outcomeOf(accepted ? Outcome::Kind::kCommitted : Outcome::Kind::kDeclined, op, count);
  } catch (const std::exception& e) {
    try {
      tr.Rollback();
    } catch (const std::exception& r) {
      // When the rollback itself fails, that error is the one to see; the
      // window leaves it to its default error handler.
      if (report.rollbackFailed(e, r)) return rolledBack(op, e, std::string(e.what()) + "\r" + r.what());
      throw;
    }
    return rolledBack(op, e, e.what());
  }
}

// The parameters `tr` starts with while this lives; its own are back
// afterwards, however the work ended, for whatever runs in it next.
class StartingAs {
 public:
  StartingAs(db::Transaction& tr, std::vector<std::string> params)
      : tr_(tr), own_(std::exchange(tr.TRParams, std::move(params))) {}
  ~StartingAs() { tr_.TRParams = std::move(own_); }
  StartingAs(const StartingAs&) = delete;
  StartingAs& operator=(const StartingAs&) = delete;

 private:
  db::Transaction& tr_;
  std::vector<std::string> own_;
};

void bindRange(db::Statement& query, const QueueRange& range) {
  query.Params(0).AsDate(range.from);
  query.Params(1).AsDate(range.to);
}

std::int64_t runQueue(db::Transaction& tr, db::Statement& query, const QueueRange& range, bool onlyNew = false) {
  return runStatement(tr, query, queueLines(range.inventoryConcept, range.warehouse, onlyNew),
                      [&] { bindRange(query, range); });
}

// One snapshot for the statement and the reads around it: rows that other
// sessions commit meanwhile are seen by neither, and a row another session
// changed fails the statement at once rather than being counted by one read
// and not the other.
const std::vector<std::string> kOneSnapshot = {"write", "nowait", "concurrency"};

// The inventory rows of the queue that `where` picks, with their documents.
std::vector<TouchedDocument> queueRows(db::Transaction& tr, db::Statement& query, const std::string& where) {
  runStatement(tr, query,
               {"select e.id, cast(d.fecha as char(10)), d.concepto_in_id, d.almacen_id",
                "from exp_sync_id e left join doctos_in d on d.docto_in_id=e.id", "where e.tabla_id=" + kTable + where,
                "order by e.id"});
  std::vector<TouchedDocument> rows;
  for (; !query.Eof(); query.Next()) {
    TouchedDocument row{query.Fields(0).AsInteger(), std::nullopt, std::nullopt, std::nullopt};
    if (!query.Fields(1).IsNull()) row.date = query.Fields(1).AsString();
    if (!query.Fields(2).IsNull()) row.conceptId = query.Fields(2).AsInteger();
    if (!query.Fields(3).IsNull()) row.warehouseId = query.Fields(3).AsInteger();
    rows.push_back(std::move(row));
  }
  return rows;
}

// A list of the rows touched that disagrees with the count is no list: the
// operation fails whole rather than say either.
void requireAgreement(const std::vector<TouchedDocument>& rows, std::int64_t count) {
  if (static_cast<std::int64_t>(rows.size()) != count)
    throw db::Error("la orden tocó " + std::to_string(count) + " filas de la cola, pero se leyeron " +
                    std::to_string(rows.size()) + "; no se cambió nada");
}

std::int64_t documentsInRange(db::Transaction& tr, db::Statement& query, const QueueRange& range) {
  std::vector<std::string> lines = rangeLines(range.inventoryConcept, range.warehouse);
  lines.insert(lines.begin(), {"select count(*)", "from doctos_in d"});
  runStatement(tr, query, lines, [&] { bindRange(query, range); });
  return query.Fields(0).AsInteger();
}

// "Enviar" with choices: the documents of the range that the queue held
// already are counted in the same snapshot as the statement that leaves
// them out, and the rows the statement wrote are those whose version is
// this transaction's.
Outcome queueWithChoices(db::Transaction& tr, db::Statement& query, Report& report, const QueueRange& range,
                         const QueueChoices& choices) {
  const StartingAs snapshot(tr, kOneSnapshot);
  std::vector<TouchedDocument> touched;
  std::int64_t inRange = 0;
  Outcome outcome = operate(tr, report, Operation::kQueue, [&] {
    if (choices.onlyNew) inRange = documentsInRange(tr, query, range);
    const std::int64_t queued = runQueue(tr, query, range, choices.onlyNew);
    if (choices.listTouched) {
      touched = queueRows(tr, query, " and e.rdb$record_version=current_transaction");
      requireAgreement(touched, queued);
    }
    return queued;
  });
  if (outcome.kind != Outcome::Kind::kCommitted && outcome.kind != Outcome::Kind::kDeclined) return outcome;
  outcome.touched = std::move(touched);
  if (choices.onlyNew) outcome.alreadyQueued = inRange - outcome.count;
  return outcome;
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

std::vector<std::string> queueLines(Filter inventoryConcept, Filter warehouse, bool onlyNew) {
  std::vector<std::string> lines{
      "insert into exp_sync_id",
      "(tabla_id,id,d_tipo)",
      "select " + kTable + ",d.docto_in_id,'U'",
      "from doctos_in d",
  };
  for (std::string& line : rangeLines(inventoryConcept, warehouse)) lines.push_back(std::move(line));
  if (onlyNew)
    lines.push_back("  and not exists (select 1 from exp_sync_id e where e.tabla_id=" + kTable +
                    " and e.id=d.docto_in_id)");
  lines.push_back("order by d.docto_in_id");
  return lines;
}

std::vector<std::string> unqueueLines() { return {"delete from exp_sync_id", "where tabla_id=" + kTable}; }

std::string queueMessage(Operation op, std::int64_t count, bool simulated) {
  if (op == Operation::kCountQueued) return "Documentos de inventario en la cola: " + std::to_string(count);
  const bool one = count == 1;
  const std::string verb = simulated ? (one ? "enviaría" : "enviarían") : (one ? "enviará" : "enviarán");
  // Appended, not " " + the number: a literal + a string is inserted, and
  // there GCC 12 at -O2 warns falsely (-Wrestrict, GCC bug 105329).
  const std::string documents =
      one ? " un documento" : std::string(" ").append(std::to_string(count)).append(" documentos");
  if (op == Operation::kQueue) return "Se " + verb + documents;
  return (one ? "Ya no se " : "Ya NO se ") + verb + documents;
}

std::string queueMessage(const Outcome& outcome, bool simulated) {
  std::string text = queueMessage(outcome.op, outcome.count, simulated);
  if (outcome.alreadyQueued) {
    const std::int64_t left = *outcome.alreadyQueued;
    const bool one = left == 1;
    text += std::string("; se ") + (simulated ? (one ? "dejaría " : "dejarían ") : (one ? "dejó " : "dejaron ")) +
            std::to_string(left) + (one ? " que ya estaba en la cola" : " que ya estaban en la cola");
  }
  if (outcome.distinctDocuments && *outcome.distinctDocuments != outcome.count)
    text += " (" + std::to_string(*outcome.distinctDocuments) +
            (*outcome.distinctDocuments == 1 ? " documento distinto)" : " documentos distintos)");
  return text;
}

Outcome queueDocuments(db::Transaction& tr, db::Statement& query, Report& report, const QueueRange& range) {
  return operate(tr, report, Operation::kQueue, [&] { return runQueue(tr, query, range); });
}

Outcome queueListedDocuments(db::Transaction& tr, db::Statement& query, Report& report, const QueueRange& range,
                             const QueueChoices& choices) {
  WarehouseList warehouses;
  ConceptList concepts;
  try {
    std::int32_t defaultWarehouse = 0;
    warehouses.Open();
    concepts.Open();
    loadLists(tr, query, warehouses, concepts, defaultWarehouse);
  } catch (const std::exception& e) {
    return rolledBack(Operation::kQueue, e, e.what());
  }
  if (std::optional<std::string> why = unlisted(range, warehouses, concepts))
    return outcomeOf(Outcome::Kind::kRefused, Operation::kQueue, 0, std::move(*why));
  if (choices.listTouched || choices.onlyNew) return queueWithChoices(tr, query, report, range, choices);
  return queueDocuments(tr, query, report, range);
}

Outcome unqueueDocuments(db::Transaction& tr, db::Statement& query, Report& report, const QueueChoices& choices) {
  if (!choices.listTouched)
    return operate(tr, report, Operation::kUnqueue, [&] { return runStatement(tr, query, unqueueLines()); });
  // The rows are read before they go, in the snapshot the statement then
  // deletes from: it takes out exactly those.
  const StartingAs snapshot(tr, kOneSnapshot);
  std::vector<TouchedDocument> touched;
  Outcome outcome = operate(tr, report, Operation::kUnqueue, [&] {
    touched = queueRows(tr, query, "");
    const std::int64_t removed = runStatement(tr, query, unqueueLines());
    requireAgreement(touched, removed);
    return removed;
  });
  if (outcome.kind == Outcome::Kind::kCommitted || outcome.kind == Outcome::Kind::kDeclined)
    outcome.touched = std::move(touched);
  return outcome;
}

Outcome countQueued(db::Transaction& tr, db::Statement& query, Report& report) {
  const StartingAs readOnly(tr, {"read", "nowait", "rec_version", "read_committed"});
  std::int64_t distinct = 0;
  Outcome outcome = operate(tr, report, Operation::kCountQueued, [&] {
    runStatement(tr, query, {"select count(*), count(distinct id) from exp_sync_id", "where tabla_id=" + kTable});
    distinct = query.Fields(1).AsInteger();
    return static_cast<std::int64_t>(query.Fields(0).AsInteger());
  });
  if (outcome.kind == Outcome::Kind::kDeclined || outcome.kind == Outcome::Kind::kCommitted)
    outcome.distinctDocuments = distinct;
  return outcome;
}

}  // namespace tornavel::inventory
