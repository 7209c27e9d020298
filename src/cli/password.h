#pragma once
// The SYSDBA password of the command line. It never comes from the command
// line itself, where every user of the machine can read it in the process
// list.

#include <optional>
#include <stdexcept>
#include <string>

namespace tornavel::cli {

// No password could be had, or the file offered is not safe to use; the
// message says why, in Spanish.
class ErrorDeContrasena : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// In this order: the file (when given; it must then be usable), $ISC_PASSWORD,
// a prompt without echo on the controlling terminal. Throws ErrorDeContrasena.
std::string obtenContrasena(const std::optional<std::string>& archivo, const std::string& pregunta);

// The first line of a regular file, the running user's or root's, that only
// its owner may read or change.
std::string leeArchivoDeContrasena(const std::string& archivo);

}  // namespace tornavel::cli
