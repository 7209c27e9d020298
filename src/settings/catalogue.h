#pragma once
// Where a company's database lies: Microsip records, per machine, one entry
// per connection with the server and the data directory. The catalogue is an
// XML file in the common application-data folder or, without it, a registry
// key. Both are only read.

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "settings/platform.h"

namespace tornavel::settings {

// One leading "_", then one trailing "_", removed from an XML entry's name.
std::string QuitaGuiones(std::string name);

// Path of a shell special folder, "" when it cannot be determined.
std::string CarpetaEspecial(const Platform& platform, int csidl);

// The XML catalogue could not be loaded or read; the message is what the
// operator is shown under the catalogue warning.
class XmlCatalogueError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Walks a loaded XML catalogue for `connection`; returns the database path of
// `company`, or nothing when no complete entry matches. Throws
// XmlCatalogueError when the text cannot be parsed or an entry's field holds
// more than one piece of text.
std::optional<std::string> LeeConexionXML(std::string_view xmlBytes, const std::string& connection,
                                          const std::string& company);

// The registry key the catalogue is read from when there is no XML file, in
// HKEY_LOCAL_MACHINE's 32-bit view.
inline constexpr const char* kCatalogueRegistryKey = "SOFTWARE\\Microsip\\Conexiones";

struct CatalogueLookup {
  // Set when an entry was found: the database path of the company.
  std::optional<std::string> databasePath;
  // Registry route only: the connection is not among the catalogue's keys.
  bool connectionNotListed = false;
  // XML route only: why the file could not be loaded or read.
  std::optional<std::string> xmlError;
  // Where the XML file was looked for, as the system names it; "" when there
  // is no common application-data folder to look in.
  std::string xmlFile;
  // The XML file was there and was read; otherwise the registry was.
  bool readXml = false;
};

// Chooses the catalogue (the XML file when it exists, else the registry) and
// looks the connection up. Errors of the XML route are returned; errors of
// the registry route propagate.
CatalogueLookup lookUpCatalogue(const Platform& platform, const std::string& connection, const std::string& company);

}  // namespace tornavel::settings
