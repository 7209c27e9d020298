/*
 * Starts, commits and rolls back one transaction on a borrowed connection, which must be open to
 * start it. Ending it first closes the result sets of the statements that use it. The handle is
 * cleared only once the client reports success, so a failed commit leaves the transaction active
 * and it can still be rolled back. Destruction rolls back whatever is active.
 */
#include "db/clientcall.h"
#include "db/client.h"
#include "db/clienttext.h"
#include "db/database.h"
#include "db/endingcall.h"

namespace tornavel::db {

Transaction::Transaction(Database& db, std::string path) : db_(&db), path_(std::move(path)) { db_->attach(this); }

Transaction::~Transaction() {
  if (!db_) return;  // the connection went first and rolled this back
  rollbackQuietly();
  // Statements may outlive the transaction; with the pointer cleared, their next use of it throws
  // instead of reaching freed memory.
  for (Statement* s : db_->statements_)
    if (s->tr_ == this) s->tr_ = nullptr;
  db_->detach(this);
}

Database& Transaction::db() const {
  if (!db_) throw Error(byOwner(path_, ": ") + "the connection object no longer exists");
  return *db_;
}

void Transaction::requireActive() const {
  if (!Active()) throw DatabaseError(byOwner(path_, " :") + "Transaction is not active.", 0);
}

void Transaction::closeResultSets() {
  for (Statement* s : db().statements_) {
    if (s->tr_ == this && s->Open()) s->Close();
  }
}

void Transaction::forget() { handle_ = 0; }

void Transaction::StartTransaction() {
  if (Active()) return;
  if (!db().Connected())
    throw DatabaseError(byOwner(db().path(), ": ") + "Cannot perform operation -- DB is not open.", 0);
  // `teb` only points at these bytes, so they have to live until start_multiple returns.
  const std::string tpb = buildTpb(TRParams);
  TransactionBlock teb{&db().handle_, static_cast<int>(tpb.size()), tpb.data()};
  ISC_STATUS_ARRAY st = {};
  isc_tr_handle h = 0;
  {
    const ClientCall call(db().api_, db().handle_);
    db().api_->start_multiple(st, &h, 1, &teb);
  }
  if (failed(st)) throw composeError(*db().api_, path_, st);
  handle_ = h;
}

void Transaction::Commit() {
  requireActive();
  // An error while closing a cursor stops the commit here, whereas Rollback ignores it.
  closeResultSets();
  ISC_STATUS_ARRAY st = {};
  {
    const ClientCall call(db().api_, db().handle_);
    ending::commitUnderWay.store(true);
    db().api_->commit_transaction(st, &handle_);
    ending::commitUnderWay.store(false);  // not reached while the server keeps its answer
  }
  if (failed(st)) throw composeError(*db().api_, path_, st);
  handle_ = 0;
}

void Transaction::Rollback() {
  requireActive();
  try {
    closeResultSets();
  } catch (const Error&) {
    // The rollback ends the cursor anyway.
  }
  ISC_STATUS_ARRAY st = {};
  ending::retryIfCancelled(st, [&] {
    const ClientCall call(db().api_, db().handle_);
    db().api_->rollback_transaction(st, &handle_);
  });
  if (failed(st)) throw composeError(*db().api_, path_, st);
  handle_ = 0;
}

// For the destructor, where an escaping exception would end the program.
void Transaction::rollbackQuietly() noexcept {
  if (!Active()) return;
  try {
    Rollback();
  } catch (...) {
  }
}

}  // namespace tornavel::db
