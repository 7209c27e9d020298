#include "inventory/lists.h"

#include <algorithm>

#include "db/database.h"

namespace tornavel::inventory {

std::string cutText(const std::string& utf8, std::size_t n) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80) {
      if (chars == n) return utf8.substr(0, i);
      ++chars;
    }
  }
  return utf8;
}

void ConceptosList::Append(std::int32_t id, const std::string& tipo, const std::string& nombre) {
  records_.push_back({id, cutText(tipo, kTipoSize), cutText(nombre, kConceptoNombreSize)});
}

void AlmacenesList::Append(std::int32_t id, const std::string& nombre) {
  records_.push_back({id, cutText(nombre, kAlmacenNombreSize)});
}

std::string NomTipo(const Concepto& c) {
  if (c.Tipo == "E") return cutText("Entrada - " + c.Nombre, kNomTipoSize);
  if (c.Tipo == "S") return cutText("Salida  - " + c.Nombre, kNomTipoSize);
  return {};
}

std::string lookupValue(const std::string& value, bool listOpen, const std::vector<std::string>& idTexts) {
  if (!listOpen || value == "-1") return value;
  return std::find(idTexts.begin(), idTexts.end(), value) != idTexts.end() ? value : "-1";
}

void loadWarehouses(db::Statement& query, AlmacenesList& mAlm, std::int32_t& defaultId) {
  query.Close();
  query.SQL().Clear();
  query.SQL().Add("select almacen_id,nombre, es_predet");
  query.SQL().Add("from almacenes");
  query.ExecQuery();
  while (!query.Eof()) {
    mAlm.Append(query.Fields(0).AsInteger(), query.Fields(1).AsString());
    if (query.Fields(2).AsString() == "S") defaultId = query.Fields(0).AsInteger();
    query.Next();
  }
}

void loadConcepts(db::Statement& query, ConceptosList& mConceptos) {
  query.Close();
  query.SQL().Clear();
  query.SQL().Add("SELECT concepto_in_id, naturaleza, nombre");
  query.SQL().Add("FROM conceptos_in");
  query.SQL().Add("ORDER BY 2,3");
  query.ExecQuery();
  while (!query.Eof()) {
    mConceptos.Append(query.Fields(0).AsInteger(), query.Fields(1).AsString(), query.Fields(2).AsString());
    query.Next();
  }
}

}  // namespace tornavel::inventory
