#pragma once
// Looks through the process's own writable memory (/proc/self/mem) for the
// bytes of a password, and says for each copy found whose it is: the
// sanitizer's allocator remembers where each heap block was allocated, the
// mappings tell libraries' data and stacks apart. Built for the sanitizer
// build that scripts/test makes; without it there is no attribution.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "text/secret.h"

namespace tornavel::test {

struct Pattern {
  std::string encoding;
  std::string_view bytes;
};

// With each pattern its tail without the first 8 bytes, which a freed heap
// block gives to the allocator's bookkeeping (the sanitizer's, as glibc's):
// a copy freed unwiped is still found there.
constexpr std::size_t kHeadTakenByFree = 8;

// A password made for one scan, with a character beyond ASCII in each of
// its halves so that every encoding gives other bytes, held in buffers that
// wipe themselves and that the scan leaves out. Made code point by code
// point: no converter of the program's ever sees it.
class ScanPassword {
 public:
  ScanPassword();
  std::string_view utf8() const { return utf8_.view(); }
  std::string_view utf16le() const { return utf16_.view(); }
  // "UTF-8 (and the locale's)", "Windows-1252", "UTF-16LE", "UTF-32LE".
  std::vector<Pattern> patterns() const;
  // Upper-case hexadecimal of the UTF-8 bytes, for CREATE USER ... PASSWORD x'...'.
  std::string hex() const;
  std::vector<std::pair<const void*, std::size_t>> ownCopies() const;

 private:
  Secret utf8_{128}, ansi_{128}, utf16_{128}, utf32_{128};
};

struct Hit {
  std::uintptr_t address = 0;
  std::string encoding;
  std::string region;  // the mapping, and for the heap the block
  std::string owner;   // "libfbclient.so.2", "program", "test", "Qt (libQt6Widgets.so.6)"...
  std::string stack;   // where the block was allocated, innermost first
};

class MemoryScan {
 public:
  // True in a build with AddressSanitizer, which the attribution needs.
  static bool available();
  // Anonymous mappings made from now on are named after `during` ("the
  // attach") in the hits, until the next call.
  void mark(const std::string& during);
  // Every copy of every pattern, outside the ranges in `ignore` (the scan's
  // own copies of the password, say).
  std::vector<Hit> find(const std::vector<Pattern>& patterns,
                        const std::vector<std::pair<const void*, std::size_t>>& ignore) const;

 private:
  struct Mapping {
    std::uintptr_t start, end;
    std::string during;
  };
  // When the page at `address` was first seen mapped.
  std::string mappedDuring(std::uintptr_t address) const;
  std::vector<Mapping> known_;
  std::string during_ = "start-up";
};

// One line for a hit, for the test's output.
std::string describe(const Hit& hit);

// How many copies of `text`, which nobody wipes (the user name), the scan
// finds, by owner: that it sees the heap, freed blocks and the client
// library's own memory at all.
std::string control(const MemoryScan& scan, const std::string& text);

}  // namespace tornavel::test
