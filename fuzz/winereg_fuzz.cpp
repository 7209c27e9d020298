// system.reg is written by Wine and may be damaged, truncated or hand-edited.
// Parsing it must either succeed or fail with the reader's own error; every
// subkey a key lists must open; every value reads as well-formed text; and
// each connection listed under the catalogue's key leads to a database path.

#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include <QString>

#include "check.h"
#include "settings/catalogue.h"
#include "settings/winereg.h"

namespace {

using namespace tornavel::settings;
using tornavel::fuzz::require;
using tornavel::fuzz::requireUtf8;

// The registry of the file and nothing else: no catalogue file, so the
// lookup takes the registry route.
class RegistryOnly final : public Platform {
 public:
  explicit RegistryOnly(const WineRegistry& reg) : reg_(reg) {}
  std::string specialFolder(int) const override { return {}; }
  std::string nativePath(const std::string& path) const override { return path; }
  bool fileExists(const std::string&) const override { return false; }
  std::unique_ptr<RegistryKey> openLocalMachineKey(const std::string& path) const override {
    return reg_.openKey(path);
  }

 private:
  const WineRegistry& reg_;
};

void checkValueText(const RegValue& v) {
  const std::string text = regValueAsText(v);
  if (v.data.empty()) {
    require(text.empty(), "empty data does not read as empty text", text);
    return;
  }
  switch (v.type) {
    case 1:
    case 2:
      requireUtf8(text, "string value is not well-formed UTF-8");
      require(text.find('\0') == std::string::npos, "string value holds a NUL");
      break;
    case 4: {
      std::uint64_t expect = 0;
      for (std::size_t i = 0; i < 4 && i < v.data.size(); ++i)
        expect |= std::uint64_t{static_cast<unsigned char>(v.data[i])} << (8 * i);
      require(text == std::to_string(expect), "dword value is not its decimal form", text);
      break;
    }
    default: {
      require(text.size() == v.data.size() * 3 - 1, "hex text has the wrong length", text);
      static constexpr char kDigits[] = "0123456789ABCDEF";
      for (std::size_t i = 0; i < v.data.size(); ++i) {
        const auto b = static_cast<unsigned char>(v.data[i]);
        require(text[3 * i] == kDigits[b >> 4] && text[3 * i + 1] == kDigits[b & 0xF],
                "hex text does not match the bytes", text);
        if (i + 1 < v.data.size()) require(text[3 * i + 2] == ',', "hex bytes not separated by commas", text);
      }
    }
  }
}

void checkKeys(const WineRegistry& reg) {
  // Bounded work: a key nested thousands deep would otherwise cost the
  // square of its depth in path lookups.
  std::size_t budget = 3000;
  std::deque<std::string> pending{std::string()};
  while (!pending.empty()) {
    const std::string path = std::move(pending.front());
    pending.pop_front();
    const auto key = reg.openKey(path);
    require(key != nullptr, "a listed subkey does not open", path);
    for (const char* name : {"", "Nombre del servidor", "Directorio de datos"})
      requireUtf8(key->readString(name), "a value does not read as well-formed UTF-8");
    for (const std::string& name : key->subKeyNames()) {
      requireUtf8(name, "a key name is not well-formed UTF-8");
      require(!name.empty() && name.find('\\') == std::string::npos, "a key name is empty or holds a '\\'", name);
      const std::string child = path.empty() ? name : path + "\\" + name;
      const std::size_t cost = static_cast<std::size_t>(std::count(child.begin(), child.end(), '\\')) + 1;
      if (cost > budget) return;
      budget -= cost;
      pending.push_back(child);
    }
  }
}

void checkCatalogue(const WineRegistry& reg) {
  const auto list = reg.openKey("SOFTWARE\\Microsip\\Conexiones");
  if (!list) return;
  const RegistryOnly platform(reg);
  int tried = 0;
  for (const std::string& name : list->subKeyNames()) {
    if (++tried > 8) break;
    const CatalogueLookup found = lookUpCatalogue(platform, name, "EMPRESA");
    require(!found.connectionNotListed && found.databasePath, "a listed connection gives no path", name);
    requireUtf8(*found.databasePath, "the path is not well-formed UTF-8");
    require(found.databasePath->ends_with("EMPRESA.fdb"), "the path does not end with the company's file",
            *found.databasePath);
    // Whatever the locale's comparison takes for the same name must open too.
    const QString upper = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())).toUpper();
    const CatalogueLookup other = lookUpCatalogue(platform, upper.toStdString(), "EMPRESA");
    require(other.connectionNotListed || other.databasePath.has_value(),
            "a connection matched without regard to case does not open", name);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  // The same bytes as the stored data of a value of each kind.
  for (unsigned type : {1u, 2u, 3u, 4u, 7u, 0xFFFFFFFFu})
    checkValueText(RegValue{type, std::string(bytes.substr(0, 4096))});

  try {
    const WineRegistry reg = WineRegistry::parse(bytes, "system.reg");
    checkKeys(reg);
    checkCatalogue(reg);
  } catch (const RegistryFileError& e) {
    const std::string_view what = e.what();
    require(what.starts_with("system.reg: line "), "the error does not name the file and line", what);
  }
  return 0;
}
