#include "text/secret.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>

#include "support/asan.h"

namespace tornavel {
namespace {

// The bytes stay where they were first put: growing up to the room reserved
// moves nothing, and going beyond it is refused rather than reallocated.
TEST(Secret, NeverMovesItsBytes) {
  Secret s(8);
  const char* at = s.data();
  s.append("clave");
  s.push_back('1');
  s.appendWith([](char* p, std::size_t room) {
    EXPECT_EQ(room, 2u);
    p[0] = '2';
    return std::size_t{1};
  });
  EXPECT_EQ(s.view(), "clave12");
  EXPECT_EQ(s.data(), at);
  EXPECT_THROW(s.append("34"), std::length_error);
  EXPECT_EQ(s.view(), "clave12");
  s.truncate(5);
  EXPECT_EQ(s.view(), "clave");
  // What truncation dropped is zero, up to the end of the room.
  EXPECT_EQ(std::memcmp(s.data() + 5, "\0\0\0", 3), 0);
}

// Moving hands the one buffer over: no second copy of the bytes appears and
// the source keeps none.
TEST(Secret, MoveHandsTheBufferOver) {
  Secret a(16);
  a.append("clave");
  const char* at = a.data();
  Secret b(std::move(a));
  EXPECT_EQ(b.data(), at);
  EXPECT_EQ(b.view(), "clave");
  EXPECT_TRUE(a.view().empty());
  EXPECT_EQ(a.capacity(), 0u);
  Secret c(4);
  c = std::move(b);
  EXPECT_EQ(c.data(), at);
  EXPECT_TRUE(b.view().empty());
}

TEST(Wipe, PlainStringIsZeroedThroughItsCapacity) {
  std::string s(40, 'x');
  const char* at = s.data();
  s.resize(10);
  wipe(s);
  EXPECT_TRUE(s.empty());
  for (std::size_t i = 0; i < 40; ++i) EXPECT_EQ(at[i], 0) << i;
}

#ifdef TORNAVEL_ASAN
// Freed memory is kept out of use by the sanitizer's quarantine, with its
// contents as they were at the free (only the first bytes carry the
// allocator's own bookkeeping): a buffer that was not wiped would still
// hold the password there.
void expectWipedAfterFree(const char* at, std::size_t n) {
  ASSERT_TRUE(__asan_address_is_poisoned(at + 16)) << "not freed";
  __asan_unpoison_memory_region(at, n);
  for (std::size_t i = 16; i < n; ++i) EXPECT_EQ(at[i], 0) << i;
  __asan_poison_memory_region(at, n);
}

TEST(Secret, WipedBeforeItsMemoryGoesBack) {
  const std::string password(64, 'k');
  const char* destroyed;
  {
    Secret s(64);
    s.append(password);
    destroyed = s.data();
  }
  expectWipedAfterFree(destroyed, 64);

  Secret replaced(64);
  replaced.append(password);
  const char* old = replaced.data();
  replaced = Secret(8);
  expectWipedAfterFree(old, 64);
}
#endif

}  // namespace
}  // namespace tornavel
