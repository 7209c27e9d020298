#pragma once
// Which database the program works on: Sondel's settings file in the working
// folder names a Microsip connection and a company, and Microsip's catalogue
// says where that company's database lies. Both faces find it the same way
// and tell what went wrong each in its own way.

#include <functional>
#include <string>

#include "settings/catalogue.h"
#include "settings/platform.h"
#include "settings/sondel.h"

namespace tornavel::session {

struct Company {
  enum class Outcome {
    kNoSettingsFile,  // neither of Sondel's settings files is in the folder
    kIncomplete,      // the file names no connection or no company
    kLookedUp,        // the catalogue was asked: see `catalogue`
  };
  Outcome outcome = Outcome::kNoSettingsFile;
  std::string conexion;
  std::string empresa;
  // The database path, or why there is none (an XML error, a connection the
  // registry does not list); looked up only when the file names both.
  settings::CatalogueLookup catalogue;
};

// Reads the settings file and, when it names both, looks the connection up.
// `named` runs once the file has been read, before the catalogue is: the
// window shows the names at once, so that an error escaping the registry
// route finds them shown. Errors of the registry route propagate.
Company lookupCompany(const settings::Platform& platform,
                      const std::function<void(const settings::SondelSettings&)>& named = {});

// The start-up error text for what the lookup found, or nullptr when it
// found the database path.
const char* startupError(const Company& company);

}  // namespace tornavel::session
