#pragma once
// TORNAVEL_ASAN is defined when the build runs under AddressSanitizer (GCC or
// clang), with the sanitizer's interface declared: tests that look at freed
// memory or at allocation stacks need it, and skip without it.

#if defined(__SANITIZE_ADDRESS__)
#define TORNAVEL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TORNAVEL_ASAN 1
#endif
#endif
#ifdef TORNAVEL_ASAN
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#endif
