// ProgramData.xml is written by Microsip and may be anything. Reading it must
// give a well-formed path or the reader's own error, never a crash, a leak or
// any other exception; and whether the file parses cannot depend on the
// connection looked for.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "check.h"
#include "settings/catalogue.h"

namespace {

using tornavel::fuzz::require;
using tornavel::fuzz::requireUtf8;
using tornavel::settings::LeeConexionXML;
using tornavel::settings::XmlCatalogueError;

constexpr std::string_view kLineMark = "\r\nLine: ";

// Connection names to look for: a plain one, the empty one that "_" and "__"
// stand for, and one that matches every text node between the entries.
constexpr const char* kConexiones[] = {"EMPRESAS", "", "#text"};

struct Outcome {
  std::optional<std::string> path;
  std::optional<std::string> error;
  bool parseError = false;
};

Outcome lookUp(std::string_view xml, const std::string& connection) {
  Outcome out;
  try {
    out.path = LeeConexionXML(xml, connection, "EMPRESA");
  } catch (const XmlCatalogueError& e) {
    out.error = e.what();
    out.parseError = out.error->find(kLineMark) != std::string::npos;
  }
  if (out.path) {
    requireUtf8(*out.path, "the path is not well-formed UTF-8");
    require(out.path->ends_with("EMPRESA.fdb"), "the path does not end with the company's file", *out.path);
  }
  if (out.error) {
    requireUtf8(*out.error, "the error is not well-formed UTF-8");
    if (out.parseError) {
      // The reason, "Line: " and its number, then at most 40 characters of that line.
      const std::size_t numberAt = out.error->find(kLineMark) + kLineMark.size();
      const std::size_t excerptAt = out.error->find("\r\n", numberAt);
      require(excerptAt != std::string::npos, "the parser's error has no line excerpt", *out.error);
      const std::string_view excerpt = std::string_view(*out.error).substr(excerptAt + 2);
      require(tornavel::fuzz::utf16Units(excerpt) <= 40, "the line excerpt is longer than 40 characters", excerpt);
    } else {
      require(out.error->starts_with("Element \"") && out.error->ends_with("\" does not contain a single text node"),
              "an error that is neither the parser's nor the one of a field", *out.error);
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view xml(reinterpret_cast<const char*>(data), size);
  const Outcome first = lookUp(xml, kConexiones[0]);
  for (std::size_t i = 1; i < std::size(kConexiones); ++i) {
    const Outcome other = lookUp(xml, kConexiones[i]);
    require(other.parseError == first.parseError, "the file parses for one connection and not for another");
    if (first.parseError) {
      require(other.error == first.error, "the parser's error depends on the connection", *other.error);
      break;
    }
  }
  return 0;
}
