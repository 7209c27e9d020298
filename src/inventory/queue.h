#pragma once
// Sondel sends a record to the other sites while a row naming it stands in
// its export queue, exp_sync_id. Inventory documents stand there under the
// table number 1012. Each operation is one statement run on the server,
// reported, and committed only once its count has been read and accepted.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "inventory/report.h"

namespace tornavel::db {
class Transaction;
class Statement;
}  // namespace tornavel::db

namespace tornavel::inventory {

inline constexpr int kDocumentTable = 1012;

// A concept's or a warehouse's id to narrow "Enviar" to; none for all.
using Filter = std::optional<std::int32_t>;

// The filter an id given for one stands for: -1, the value of the window's
// "< Todos >" and of the command line's "todos", stands for every record.
inline Filter filterOf(std::int32_t id) { return id == -1 ? Filter() : Filter(id); }

struct QueueRange {
  std::chrono::year_month_day from{};
  std::chrono::year_month_day to{};  // both days included
  Filter inventoryConcept;
  Filter warehouse;
};

// What the command line may ask of "Enviar" and "NO Enviar" beyond the
// window's press; with neither, the operation is the press itself.
struct QueueChoices {
  bool listTouched = false;  // the rows the statement touched, in the outcome
  bool onlyNew = false;      // "Enviar" leaves out the documents the queue holds already
};

// The statements' lines, as the server is sent them.
std::vector<std::string> queueLines(Filter inventoryConcept, Filter warehouse, bool onlyNew = false);
std::vector<std::string> unqueueLines();

// What an operation says of the rows it touched: "Se enviarán 3 documentos";
// `simulated` when the change is rolled back, not committed ("Se enviarían").
std::string queueMessage(Operation op, std::int64_t count, bool simulated = false);
// The same, with what the outcome adds when asked for: the documents left
// out as queued already, the distinct documents among the queue's rows.
std::string queueMessage(const Outcome& outcome, bool simulated);

// "Enviar": queues the documents of the range, in a transaction of its own
// (one that `tr` still had open is rolled back first).
Outcome queueDocuments(db::Transaction& tr, db::Statement& query, Report& report, const QueueRange& range);

// "Enviar" for a caller whose filters were not picked from the company's
// lists: the lists are read first, as the window reads them, and a filter
// that names none of their records refuses the operation, as "Enviar" would
// otherwise quietly queue nothing. Lists that cannot be read roll back.
// With a choice, the statement and the reads around it run in one snapshot
// of the database, so that what they say agrees whatever other sessions
// commit meanwhile.
Outcome queueListedDocuments(db::Transaction& tr, db::Statement& query, Report& report, const QueueRange& range,
                             const QueueChoices& choices = {});

// "NO Enviar": takes every queued inventory document out of the queue.
Outcome unqueueDocuments(db::Transaction& tr, db::Statement& query, Report& report, const QueueChoices& choices = {});

// Counts the inventory documents standing in the queue, and the distinct
// documents among them, in a transaction that may not write (`tr` is
// started so: it must not be active). Afterwards `tr` starts with its own
// parameters again.
Outcome countQueued(db::Transaction& tr, db::Statement& query, Report& report);

// The text an operation fails with when the program was asked to end while
// it ran: nothing of it is committed.
inline constexpr const char* kEndRequested = "se pidió terminar el programa; no se cambió nada";

}  // namespace tornavel::inventory
