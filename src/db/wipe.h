#pragma once
// Passwords pass through plain strings on their way to the attach parameter
// block; they must not linger in freed memory afterwards.

#include <cstddef>
#include <string>

namespace tornavel::db {

// Overwrites every character of `s` with zeros, then empties it.
inline void wipe(std::string& s) {
  volatile char* p = s.data();
  for (std::size_t i = 0; i < s.size(); ++i) p[i] = 0;
  s.clear();
}

}  // namespace tornavel::db
