#pragma once
// Every failure the database layer reports is an Error; a DatabaseError also
// carries the Firebird codes, which decide how a failed login is worded. The
// queue operations do not count on the type: they catch any std::exception,
// because a press is rolled back whatever failed in it.

#include <cstdint>
#include <stdexcept>
#include <string>

namespace tornavel::db {

class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class DatabaseError : public Error {
 public:
  DatabaseError(const std::string& message, std::int32_t ibErrorCode, std::int32_t sqlCode = 0)
      : Error(message), ibErrorCode_(ibErrorCode), sqlCode_(sqlCode) {}
  // First error code of the status vector; 0 for the layer's own errors.
  std::int32_t IBErrorCode() const { return ibErrorCode_; }
  std::int32_t SQLCode() const { return sqlCode_; }

 private:
  std::int32_t ibErrorCode_;
  std::int32_t sqlCode_;
};

// An operating-system failure, such as the client library not loading.
class SystemError : public Error {
 public:
  SystemError(int code, const std::string& systemText);
};

// Firebird codes the login treats specially.
inline constexpr std::int32_t isc_unavailable_code = 335544375;
inline constexpr std::int32_t isc_host_unknown_code = 335544706;
inline constexpr std::int32_t isc_network_error_code = 335544721;
inline constexpr std::int32_t isc_login_code = 335544472;

}  // namespace tornavel::db
