/*
 * Loads warehouses and concepts from the server into in-memory lists and checks lookup values
 * against ids. loadLists runs both loaders through one shared statement inside one transaction;
 * each row goes through Append, which trims its texts with cutText. The lists are appended to, not
 * cleared, so the caller opens them first.
 */
#include "inventory/lists.h"

#include <algorithm>
#include <string_view>

#include "db/database.h"
#include "text/integer.h"

namespace tornavel::inventory {

std::string cutText(std::string utf8, std::size_t n) {
  // A character takes at least one byte: most names fit without a look at them.
  if (utf8.size() <= n) return utf8;
  std::size_t chars = 0;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    // Bytes of the form 10xxxxxx continue a character; any other byte starts one. With "añb" and n
    // = 2, the third start is at byte 3, so the cut keeps three bytes, "añ", and never splits a
    // character.
    if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80) {
      if (chars == n) {
        utf8.resize(i);
        return utf8;
      }
      ++chars;
    }
  }
  return utf8;
}

void ConceptList::Append(std::int32_t id, std::string type, std::string name) {
  records_.push_back({id, cutText(std::move(type), kConceptTypeSize), cutText(std::move(name), kConceptNameSize)});
}

void WarehouseList::Append(std::int32_t id, std::string name) {
  records_.push_back({id, cutText(std::move(name), kWarehouseNameSize)});
}

std::string NomTipo(const Concept& c) {
  std::string_view prefix;
  if (c.Tipo == "E")
    prefix = "Entrada - ";
  else if (c.Tipo == "S")
    prefix = "Salida  - ";
  else
    return {};
  std::string shown;
  shown.reserve(prefix.size() + c.Nombre.size());
  shown.append(prefix).append(c.Nombre);
  // The prefix takes 10 of the 55 characters, so a full 50-character name loses its last 5.
  return cutText(std::move(shown), kConceptShownSize);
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

void loadWarehouses(db::Statement& query, WarehouseList& warehouses, std::int32_t& defaultId) {
  query.Close();
  query.SQL().Clear();
  query.SQL().Add("select almacen_id,nombre, es_predet");
  query.SQL().Add("from almacenes");
  query.ExecQuery();
  while (!query.Eof()) {
    warehouses.Append(query.Fields(0).AsInteger(), query.Fields(1).AsString());
    // With no row flagged "S", defaultId keeps the caller's value.
    if (query.Fields(2).AsString() == "S") defaultId = query.Fields(0).AsInteger();
    query.Next();
  }
}

void loadConcepts(db::Statement& query, ConceptList& concepts) {
  // loadWarehouses leaves the shared statement open after its last row, so it is closed before its
  // SQL is replaced.
  query.Close();
  query.SQL().Clear();
  query.SQL().Add("SELECT concepto_in_id, naturaleza, nombre");
  query.SQL().Add("FROM conceptos_in");
  // 2 and 3 are positions in the select list: moving a column changes the sort as well as the
  // Fields indexes below.
  query.SQL().Add("ORDER BY 2,3");
  query.ExecQuery();
  while (!query.Eof()) {
    concepts.Append(query.Fields(0).AsInteger(), query.Fields(1).AsString(), query.Fields(2).AsString());
    query.Next();
  }
}

void loadLists(db::Transaction& tr, db::Statement& query, WarehouseList& warehouses, ConceptList& concepts,
               std::int32_t& defaultId) {
  try {
    tr.StartTransaction();
    loadWarehouses(query, warehouses, defaultId);
    loadConcepts(query, concepts);
    tr.Commit();
  } catch (...) {
    // A loading that failed holds nothing worth keeping: it only read. The
    // error to see is the loading's, not that of this rollback.
    if (tr.Active()) {
      try {
        tr.Rollback();
      } catch (const std::exception&) {
      }
    }
    // The inner handler has finished by now, so this rethrows the loading's error.
    throw;
  }
}

}  // namespace tornavel::inventory
