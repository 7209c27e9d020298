/*
 * Turns the names in the settings file into a filled Company. lookupCompany records how far it got
 * in `reached`, and describe then derives the label, warning and error from that and the
 * catalogue's answer, so it has to run last.
 */
#include "session/company.h"

#include "session/startuptexts.h"

namespace tornavel::session {

namespace {

// What the lookup found, in the texts both faces show.
void describe(Company& c) {
  const settings::CatalogueLookup& r = c.catalogue;
  c.connectionLabel = c.connection + (r.connectionNotListed ? " (no es válida)" : "");
  // Set apart from the error below: an XML error that also leaves no database path fills both.
  if (r.xmlError) c.warning = xmlErrorText(*r.xmlError);
  switch (c.reached) {
    case Company::Reached::kNoSettingsFile:
      c.error = kErrNotBesideSondel;
      break;
    case Company::Reached::kIncomplete:
      c.error = kErrNotConfigured;
      break;
    case Company::Reached::kLookedUp:
      if (!r.databasePath) c.error = kErrNoConnection;
      break;
  }
}

}  // namespace

Company lookupCompany(const settings::Platform& platform,
                      const std::function<void(const settings::SondelSettings&)>& named) {
  const settings::SondelSettings s = settings::readSondelSettings(platform);
  // `reached` starts as kNoSettingsFile and keeps that value when no file is found.
  Company c;
  if (s.found) {
    c.connection = s.connection;
    c.company = s.company;
    if (named) named(s);
    if (s.connection.empty() || s.company.empty()) {
      c.reached = Company::Reached::kIncomplete;
    } else {
      c.reached = Company::Reached::kLookedUp;
      c.catalogue = settings::lookUpCatalogue(platform, s.connection, s.company);
    }
  }
  describe(c);
  return c;
}

std::string Company::errorWithNames() const {
  // Without a settings file both names are still empty, so the error goes alone; without an error
  // the text is empty.
  if (!error || reached == Reached::kNoSettingsFile) return error.value_or("");
  return *error + "\nConexión: " + connectionLabel + "\nEmpresa: " + company;
}

}  // namespace tornavel::session
