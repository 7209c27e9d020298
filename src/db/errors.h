#pragma once
// Every failure the database layer reports is an Error; a DatabaseError also
// carries the Firebird codes, which decide how a failed login is worded and
// what the command line advises after the message. The
// queue operations do not count on the type: they catch any std::exception,
// because a press is rolled back whatever failed in it.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace tornavel::db {

class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One Firebird code of a status vector with the arguments that follow it:
// what tells failures apart where their texts, in the server's language and
// version, cannot be relied on.
struct StatusCode {
  std::int32_t code = 0;
  std::vector<std::string> texts;  // string arguments: a call's name, a file, a host
  std::optional<int> systemError;  // the operating system's error number, when one came
};

class DatabaseError : public Error {
 public:
  DatabaseError(const std::string& message, std::int32_t ibErrorCode, std::int32_t sqlCode = 0,
                std::vector<StatusCode> status = {})
      : Error(message), ibErrorCode_(ibErrorCode), sqlCode_(sqlCode), status_(std::move(status)) {}
  // First error code of the status vector; 0 for the layer's own errors.
  std::int32_t IBErrorCode() const { return ibErrorCode_; }
  std::int32_t SQLCode() const { return sqlCode_; }
  // Every code of the status vector, in order; none for the layer's own errors.
  const std::vector<StatusCode>& status() const { return status_; }

 private:
  std::int32_t ibErrorCode_;
  std::int32_t sqlCode_;
  std::vector<StatusCode> status_;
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

// Firebird codes the command line advises on.
inline constexpr std::int32_t isc_deadlock_code = 335544336;
inline constexpr std::int32_t isc_lock_conflict_code = 335544345;
inline constexpr std::int32_t isc_sys_request_code = 335544373;  // a system call failed: its name
inline constexpr std::int32_t isc_random_code = 335544382;       // a text of the engine's own
inline constexpr std::int32_t isc_net_lookup_err_code = 335544704;
inline constexpr std::int32_t isc_net_connect_err_code = 335544722;
inline constexpr std::int32_t isc_lock_dir_access_code = 335544992;
inline constexpr std::int32_t isc_already_opened_code = 335545107;

}  // namespace tornavel::db
