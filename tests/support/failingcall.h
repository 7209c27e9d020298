#pragma once
// The real client library with one call made to fail on demand
// (failingclient.cpp): a connection whose LibraryName is
// failingClientLibrary() goes through it to the real server.

namespace tornavel::test {

const char* failingClientLibrary();

// The next call of the client library named `call` ("isc_rollback_transaction")
// is not made, and fails as a refusal of the server's would.
void failNextCall(const char* call);

}  // namespace tornavel::test
