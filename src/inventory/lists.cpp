#include "inventory/lists.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "db/database.h"
#include "text/integer.h"

namespace tornavel::inventory {

std::string_view cutText(std::string_view utf8, std::size_t n) {
  // A character takes at least one byte: most names fit without a look at them.
  if (utf8.size() <= n) return utf8;
  std::size_t chars = 0;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80) {
      if (chars == n) return utf8.substr(0, i);
      ++chars;
    }
  }
  return utf8;
}

std::string_view TextStore::keep(std::string_view text) {
  if (text.empty()) return {};
  if (size_ - used_ < text.size()) {
    // Blocks of 64 KiB hold some two thousand names; a longer text gets one of its own.
    size_ = std::max<std::size_t>(std::size_t{64} << 10, text.size());
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(size_));
    used_ = 0;
  }
  char* at = blocks_.back().get() + used_;
  std::memcpy(at, text.data(), text.size());
  used_ += text.size();
  return {at, text.size()};
}

void TextStore::clear() {
  blocks_.clear();
  used_ = size_ = 0;
}

void ConceptList::Append(std::int32_t id, std::string_view type, std::string_view name) {
  records_.push_back({id, texts_.keep(cutText(type, kConceptTypeSize)), texts_.keep(cutText(name, kConceptNameSize))});
}

void WarehouseList::Append(std::int32_t id, std::string_view name) {
  records_.push_back({id, texts_.keep(cutText(name, kWarehouseNameSize))});
}

void appendDisplayName(const Concept& c, std::string& out) {
  std::string_view prefix;
  if (c.Tipo == "E")
    prefix = "Entrada - ";
  else if (c.Tipo == "S")
    prefix = "Salida  - ";
  else
    return;
  const std::size_t start = out.size();
  out.append(prefix).append(c.Nombre);
  out.resize(start + cutText(std::string_view(out).substr(start), kConceptShownSize).size());
}

std::string NomTipo(const Concept& c) {
  std::string shown;
  appendDisplayName(c, shown);
  return shown;
}

std::optional<std::size_t> findId(const std::string& value, const std::vector<std::int32_t>& ids) {
  // Leading zeros and "-0" parse too: only the id's own text names it.
  const std::optional<std::int32_t> id = parseInteger(value);
  if (!id || std::to_string(*id) != value) return std::nullopt;
  const auto it = std::find(ids.begin(), ids.end(), *id);
  if (it == ids.end()) return std::nullopt;
  // With duplicate ids the first position wins: "4" in {4, 9, 4} gives 0.
  return static_cast<std::size_t>(it - ids.begin());
}

std::string lookupValue(const std::string& value, bool listOpen, const std::vector<std::int32_t>& ids) {
  // A closed list has nothing to check against, so the value passes unchanged; an open but empty
  // list turns every value into "-1".
  if (!listOpen || value == "-1") return value;
  return findId(value, ids) ? value : "-1";
}

namespace {

// Reads the rows of the executed `query` as the client wrote them, some 64 KiB
// of them at a time, and hands each to `keepRow` before reading more; the rows
// read before a fetch that failed too. The client library's code for a fetch
// is large, and making a record of each row between two fetches pushed that
// code out of the processor's cache for every row; a block of rows at a time
// still fits in the cache beside it.
template <typename KeepRow>
void readThenKeep(db::Statement& query, KeepRow keepRow) {
  if (query.Eof()) return;
  const std::size_t size = query.rowSize();
  const std::size_t rows = std::max<std::size_t>(1, (std::size_t{64} << 10) / size);
  // The client writes each row straight into the block; the first, fetched
  // as the statement was executed, is copied there.
  std::string block;
  query.appendRow(block);
  block.resize(rows * size);
  std::size_t filled = 1;
  // A row that cannot be made a record ends the reading there, as a failed
  // fetch does; the rows after it are not made records.
  const auto keepBlock = [&] {
    for (std::size_t row = 0; row < filled; ++row) keepRow(std::string_view(block).substr(row * size, size));
    filled = 0;
  };
  for (;;) {
    if (filled == rows) keepBlock();
    bool fetched;
    try {
      fetched = query.fetchInto(block.data() + filled * size);
    } catch (...) {
      keepBlock();
      throw;
    }
    if (!fetched) break;
    ++filled;
  }
  keepBlock();
}

}  // namespace

void loadWarehouses(db::Statement& query, WarehouseList& warehouses, std::int32_t& defaultWarehouse) {
  query.Close();
  query.SQL().Clear();
  query.SQL().Add("select almacen_id,nombre, es_predet");
  query.SQL().Add("from almacenes");
  query.ExecQuery();
  const db::Statement::Field id = query.Fields(0), name = query.Fields(1), isDefault = query.Fields(2);
  std::string nameRoom, flagRoom;
  readThenKeep(query, [&](std::string_view row) {
    const std::int32_t rowId = id.of(row).AsInteger();
    warehouses.Append(rowId, name.of(row).text(nameRoom));
    if (isDefault.of(row).text(flagRoom) == "S") defaultWarehouse = rowId;
  });
}

void loadConcepts(db::Statement& query, ConceptList& concepts) {
  query.Close();
  query.SQL().Clear();
  query.SQL().Add("SELECT concepto_in_id, naturaleza, nombre");
  query.SQL().Add("FROM conceptos_in");
  query.SQL().Add("ORDER BY 2,3");
  query.ExecQuery();
  const db::Statement::Field id = query.Fields(0), type = query.Fields(1), name = query.Fields(2);
  std::string typeRoom, nameRoom;
  readThenKeep(query, [&](std::string_view row) {
    concepts.Append(id.of(row).AsInteger(), type.of(row).text(typeRoom), name.of(row).text(nameRoom));
  });
}

void loadLists(db::Transaction& tr, db::Statement& query, WarehouseList& warehouses, ConceptList& concepts,
               std::int32_t& defaultWarehouse) {
  // A loading that fails holds nothing worth keeping, as it only read: it is
  // rolled back, and the error to see is the loading's, not the rollback's.
  db::ScopedTransaction reading(tr);
  loadWarehouses(query, warehouses, defaultWarehouse);
  loadConcepts(query, concepts);
  reading.commit();
}

}  // namespace tornavel::inventory
