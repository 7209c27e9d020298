#include "session/company.h"

#include "session/errconn.h"

namespace tornavel::session {

namespace {

// What the lookup found, in the texts both faces show.
void describe(Company& c) {
  const settings::CatalogueLookup& r = c.catalogue;
  c.connectionLabel = c.conexion + (r.connectionNotListed ? " (no es válida)" : "");
  if (r.xmlError) c.warning = xmlErrorText(*r.xmlError);
  switch (c.outcome) {
    case Company::Outcome::kNoSettingsFile:
      c.error = kErrCarpeta;
      break;
    case Company::Outcome::kIncomplete:
      c.error = kErrConfigurar;
      break;
    case Company::Outcome::kLookedUp:
      if (!r.databasePath) c.error = kErrDefinir;
      break;
  }
}

}  // namespace

Company lookupCompany(const settings::Platform& platform,
                      const std::function<void(const settings::SondelSettings&)>& named) {
  const settings::SondelSettings s = settings::readSondelSettings(platform);
  Company c;
  if (s.found) {
    c.conexion = s.conexion;
    c.empresa = s.empresa;
    if (named) named(s);
    if (s.conexion.empty() || s.empresa.empty()) {
      c.outcome = Company::Outcome::kIncomplete;
    } else {
      c.outcome = Company::Outcome::kLookedUp;
      c.catalogue = settings::lookUpCatalogue(platform, s.conexion, s.empresa);
    }
  }
  describe(c);
  return c;
}

std::string Company::errorWithNames() const {
  if (!error || outcome == Outcome::kNoSettingsFile) return error.value_or("");
  return *error + "\nConexión: " + connectionLabel + "\nEmpresa: " + empresa;
}

}  // namespace tornavel::session
