#pragma once
// The warehouses and inventory concepts the operator filters by. They are
// read once per connection into plain in-memory lists, in the order the
// server returns them, and feed the two lookup combos.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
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
// The nature as the display name spells it out before the name ("Entrada - ").
inline constexpr std::size_t kNatureShownSize = 10;
inline constexpr std::size_t kWarehouseNameSize = 100;

// The first `n` characters (not bytes) of a UTF-8 text.
std::string_view cutText(std::string_view utf8, std::size_t n);

// A record's texts are the list's (see MemList): they last as long as the
// record does.
struct Concept {
  std::int32_t ID = 0;
  std::string_view Tipo;
  std::string_view Nombre;
};

struct Warehouse {
  std::int32_t id = 0;
  std::string_view Nombre;
};

// The texts of a list's records, copied into a few large blocks: thousands
// of names, each in a string of its own, would cost an allocation apiece,
// more than reading them from the server.
class TextStore {
 public:
  // A copy of `text`, which stays where it is until clear().
  std::string_view keep(std::string_view text);
  void clear();

 private:
  std::vector<std::unique_ptr<char[]>> blocks_;
  std::size_t used_ = 0;  // of the last block
  std::size_t size_ = 0;  // of the last block
};

// A list with no index or order of its own: records stay in append order.
// Closed, it has no records; opening gives an empty list. It holds its
// records' texts, so it is not copied; a moved list keeps them where they are.
template <typename Record>
class MemList {
 public:
  MemList() = default;
  MemList(const MemList&) = delete;
  MemList& operator=(const MemList&) = delete;
  MemList(MemList&&) = default;
  MemList& operator=(MemList&&) = default;

  bool Active() const { return open_; }
  void Open() {
    clear();
    open_ = true;
  }
  void Close() {
    clear();
    open_ = false;
  }
  const std::vector<Record>& records() const { return records_; }

 protected:
  void clear() {
    records_.clear();
    texts_.clear();
  }
  std::vector<Record> records_;
  TextStore texts_;
  bool open_ = false;
};

class ConceptList : public MemList<Concept> {
 public:
  // Stores a record with its texts cut to the field sizes.
  void Append(std::int32_t id, std::string_view type, std::string_view name);
};

class WarehouseList : public MemList<Warehouse> {
 public:
  void Append(std::int32_t id, std::string_view name);
};

// The concept's display name: the nature spelled out in ten characters, then
// the name; empty for a nature other than "E" or "S".
std::string NomTipo(const Concept& c);
// The same, appended to `out`.
void appendDisplayName(const Concept& c, std::string& out);

// Where among `ids` the record lies whose id text `value` is: plain decimal
// digits, a leading minus sign for a negative id, nothing else ("07" and
// "+7" name no record).
std::optional<std::size_t> findId(const std::string& value, const std::vector<std::int32_t>& ids);

// The value rule of the lookup combos: while the list is open, a value that
// is neither "-1" nor the id text of one of its records becomes "-1".
std::string lookupValue(const std::string& value, bool listOpen, const std::vector<std::int32_t>& ids);

// Reads every warehouse into `warehouses` (already open); `defaultWarehouse`
// takes the id of each row whose flag is exactly "S", so the last one read
// wins, and keeps what it had when a later row fails.
void loadWarehouses(db::Statement& query, WarehouseList& warehouses, std::int32_t& defaultWarehouse);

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
               std::int32_t& defaultWarehouse);

}  // namespace tornavel::inventory
