#pragma once
// The warehouses and inventory concepts the operator filters by. They are
// read once per connection into plain in-memory lists, in the order the
// server returns them, and feed the two lookup combos.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tornavel::db {
class Statement;
class Transaction;
}  // namespace tornavel::db

namespace tornavel::inventory {

// Text fields hold at most this many characters; longer values are cut.
inline constexpr std::size_t kConceptTypeSize = 7;
inline constexpr std::size_t kConceptNameSize = 50;
inline constexpr std::size_t kConceptShownSize = 55;
inline constexpr std::size_t kWarehouseNameSize = 100;

// The first `n` characters (not bytes) of a UTF-8 text. Takes the text to
// cut it where it is: a value read for a record is stored without a copy.
std::string cutText(std::string utf8, std::size_t n);

struct Concept {
  std::int32_t ID = 0;
  std::string Tipo;
  std::string Nombre;
};

struct Warehouse {
  std::int32_t id = 0;
  std::string Nombre;
};

// A list with no index or order of its own: records stay in append order.
// Closed, it has no records; opening gives an empty list.
template <typename Record>
class MemList {
 public:
  bool Active() const { return open_; }
  void Open() {
    records_.clear();
    open_ = true;
  }
  void Close() {
    records_.clear();
    open_ = false;
  }
  const std::vector<Record>& records() const { return records_; }

 protected:
  std::vector<Record> records_;
  bool open_ = false;
};

class ConceptList : public MemList<Concept> {
 public:
  // Stores a record with its texts cut to the field sizes.
  void Append(std::int32_t id, std::string type, std::string name);
};

class WarehouseList : public MemList<Warehouse> {
 public:
  void Append(std::int32_t id, std::string name);
};

// The concept's display name: the nature spelled out in ten characters, then
// the name; empty for a nature other than "E" or "S".
std::string NomTipo(const Concept& c);

// Where among `ids` the record lies whose id text `value` is: plain decimal
// digits, a leading minus sign for a negative id, nothing else ("07" and
// "+7" name no record).
std::optional<std::size_t> findId(const std::string& value, const std::vector<std::int32_t>& ids);

// The value rule of the lookup combos: while the list is open, a value that
// is neither "-1" nor the id text of one of its records becomes "-1".
std::string lookupValue(const std::string& value, bool listOpen, const std::vector<std::int32_t>& ids);

// Reads every warehouse into `warehouses` (already open); `defaultId` takes the id
// of each row whose flag is exactly "S", so the last one read wins, and
// keeps what it had when a later row fails.
void loadWarehouses(db::Statement& query, WarehouseList& warehouses, std::int32_t& defaultId);

// Reads the concepts, entries before exits and each by name, into
// `concepts` (already open). The statement is left open after the last row.
void loadConcepts(db::Statement& query, ConceptList& concepts);

// Both lists as "Conectar" reads them, in a transaction of their own,
// committed once they are read: one left open while the window sits
// connected would keep the server from collecting old record versions in
// the whole company database. On failure it is rolled back and the
// loading's error goes on, not the rollback's; what was read before the
// failure stays in the lists (both already open).
void loadLists(db::Transaction& tr, db::Statement& query, WarehouseList& warehouses, ConceptList& concepts,
               std::int32_t& defaultId);

}  // namespace tornavel::inventory
