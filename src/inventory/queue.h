#pragma once
// Sondel sends a record to the other sites while a row naming it stands in
// its export queue, exp_sync_id. Inventory documents stand there under the
// table number 1012. Each press of "Enviar" or "NO Enviar" is one statement
// run on the server, reported, and committed only once the operator has
// read the count.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "inventory/report.h"

namespace tornavel::db {
class Transaction;
class Statement;
}  // namespace tornavel::db

namespace tornavel::inventory {

inline constexpr int kTablaDoctosIn = 1012;

// The statement of "Enviar" for the combos' values ("-1" for all). A value
// is written into the text only as the integer it stands for; anything else
// is refused with an error.
std::vector<std::string> enviarLines(const std::string& conInv, const std::string& alm);
std::vector<std::string> noEnviarLines();

enum class Operacion { kEnviar, kNoEnviar };

// What an operation says of the rows it touched: "Se enviarán 3 documentos";
// `simulated` when the change is rolled back, not committed ("Se enviarían").
std::string queueMessage(Operacion op, std::int64_t count, bool simulated = false);

// The statements alone, in the open transaction (or a new one): they return
// the rows queued or taken out, and leave the commit or rollback to the
// caller.
std::int64_t ejecutaEnviar(db::Transaction& tr, db::Statement& query, std::chrono::year_month_day desde,
                           std::chrono::year_month_day hasta, const std::string& conInv, const std::string& alm);
std::int64_t ejecutaNoEnviar(db::Transaction& tr, db::Statement& query);

// Queue rows of inventory documents standing now, in the open transaction
// (or a new one, with the transaction's parameters as they are).
std::int64_t cuentaPendientes(db::Transaction& tr, db::Statement& query);

// "Enviar": queues the documents dated from `desde` to `hasta`, both included.
void Enviar(db::Transaction& tr, db::Statement& query, Report& report, std::chrono::year_month_day desde,
            std::chrono::year_month_day hasta, const std::string& conInv, const std::string& alm);

// "NO Enviar": takes every queued inventory document out of the queue.
void NoEnviar(db::Transaction& tr, db::Statement& query, Report& report);

}  // namespace tornavel::inventory
