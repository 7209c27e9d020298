#pragma once
// The SYSDBA password of the command line. It never comes from the command
// line itself, where every user of the machine can read it in the process
// list.

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>

#include "text/secret.h"

namespace tornavel::cli {

// No password could be had, or the file offered is not safe to use; the
// message says why, in Spanish.
class PasswordError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The room a password is read into, taken before the first byte arrives: far
// more than the 255 bytes the attach parameter block can carry, so that a
// password too long for it is still refused there, in the same words.
inline constexpr std::size_t kMaxPasswordBytes = 1024;

// In this order: the file (when given; it must then be usable), $ISC_PASSWORD,
// a prompt without echo on the controlling terminal. Throws PasswordError.
Secret obtainPassword(const std::optional<std::string>& file, const std::string& prompt);

// The first line of a regular file, the running user's or root's, that only
// its owner may read or change.
Secret readPasswordFile(const std::string& file);

// A password longer than kMaxPasswordBytes.
PasswordError passwordTooLong();

}  // namespace tornavel::cli
