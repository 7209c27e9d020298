#pragma once
// Which database the program works on: Sondel's settings file in the working
// folder names a Microsip connection and a company, and Microsip's catalogue
// says where that company's database lies. Both faces find it the same way
// and show the same texts: the window in its labels and boxes, the command
// line in its error lines.

#include <functional>
#include <optional>
#include <string>

#include "settings/catalogue.h"
#include "settings/platform.h"
#include "settings/sondel.h"

namespace tornavel::session {

struct Company {
  // How far the lookup got.
  enum class Reached {
    kNoSettingsFile,  // neither of Sondel's settings files is in the folder
    kIncomplete,      // the file names no connection or no company
    kLookedUp,        // the catalogue was asked: see `catalogue`
  };
  Reached reached = Reached::kNoSettingsFile;
  std::string connection;
  std::string company;
  // The database path, or why there is none (an XML error, a connection the
  // registry does not list); looked up only when the file names both.
  settings::CatalogueLookup catalogue;

  // The connection's name as the operator is shown it: marked when the
  // registry does not list it.
  std::string connectionLabel;
  // Said before anything else, and the start-up goes on: the catalogue's XML
  // file could not be loaded or read.
  std::optional<std::string> warning;
  // Why no database connection could be defined; none when it was.
  std::optional<std::string> error;
  // The error followed by the names it concerns, for a face with no labels
  // to show them in.
  std::string errorWithNames() const;
};

// Reads the settings file and, when it names both, looks the connection up.
// `named` runs once the file has been read, before the catalogue is: the
// window shows the names at once, so that an error escaping the registry
// route finds them shown. Errors of the registry route propagate.
Company lookupCompany(const settings::Platform& platform,
                      const std::function<void(const settings::SondelSettings&)>& named = {});

}  // namespace tornavel::session
