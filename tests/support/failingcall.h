#pragma once
// The real client library with one call made to fail on demand
// (failingclient.cpp): a connection whose LibraryName is
// failingClientLibrary() goes through it to the real server.

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace tornavel::test {

const char* failingClientLibrary();

// The next call of the client library named `call` ("isc_rollback_transaction")
// is not made, and fails as a refusal of the server's would, with `text`.
void failNextCall(const char* call, const char* text = "fallo provocado");

// The next call named `call` is not made, and comes back with isc_cancelled,
// as one under way that a request to end cancelled; errno is left at EINTR.
void cancelNextCall(const char* call);

// How many calls named `call` the program made, cancelled and refused ones too.
int callsMade(const char* call);

// Whether a call named `call` was made with errno other than 0.
bool calledWithErrnoSet(const char* call);

// What a program started from a test needs in its environment to load
// failingClientLibrary() in place of libfbclient.so.2 (which it reaches
// through a link made in `folder`) and the real library behind it. The
// program is armed through variables of its own (failingclient.cpp).
std::map<std::string, std::optional<std::string>> failingClientEnvironment(const std::filesystem::path& folder);

}  // namespace tornavel::test
