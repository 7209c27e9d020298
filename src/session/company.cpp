#include "session/company.h"

#include "session/errconn.h"

namespace tornavel::session {

Company lookupCompany(const settings::Platform& platform,
                      const std::function<void(const settings::SondelSettings&)>& named) {
  const settings::SondelSettings s = settings::readSondelSettings(platform);
  Company c;
  if (!s.found) return c;
  c.conexion = s.conexion;
  c.empresa = s.empresa;
  if (named) named(s);
  if (s.conexion.empty() || s.empresa.empty()) {
    c.outcome = Company::Outcome::kIncomplete;
    return c;
  }
  c.outcome = Company::Outcome::kLookedUp;
  c.catalogue = settings::DefineConexion(platform, s.conexion, s.empresa);
  return c;
}

const char* startupError(const Company& company) {
  switch (company.outcome) {
    case Company::Outcome::kNoSettingsFile:
      return kErrCarpeta;
    case Company::Outcome::kIncomplete:
      return kErrConfigurar;
    case Company::Outcome::kLookedUp:
      break;
  }
  return company.catalogue.databasePath ? nullptr : kErrDefinir;
}

}  // namespace tornavel::session
