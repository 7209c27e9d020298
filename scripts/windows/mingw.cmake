# Cross-compiling for Windows with Debian's MinGW-w64, for Qt, libxml2 and
# Tornavel alike. The architecture comes from TORNAVEL_WINDOWS_ARCH (i686 or
# x86_64), read from the environment so that try_compile projects see it too.
set(CMAKE_SYSTEM_NAME Windows)
if(DEFINED ENV{TORNAVEL_WINDOWS_ARCH})
  set(TORNAVEL_WINDOWS_ARCH $ENV{TORNAVEL_WINDOWS_ARCH})
elseif(NOT DEFINED TORNAVEL_WINDOWS_ARCH)
  set(TORNAVEL_WINDOWS_ARCH i686)
endif()
set(CMAKE_SYSTEM_PROCESSOR ${TORNAVEL_WINDOWS_ARCH})
set(triple ${TORNAVEL_WINDOWS_ARCH}-w64-mingw32)

# The posix flavour has std::thread and std::mutex, which Qt and GoogleTest need.
set(CMAKE_C_COMPILER ${triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triple}-g++-posix)
set(CMAKE_RC_COMPILER ${triple}-windres)
# Libraries built for Windows outside the MinGW root (Qt, libxml2) are roots
# too, named by TORNAVEL_FIND_ROOTS, since only roots are searched.
set(CMAKE_FIND_ROOT_PATH /usr/${triple} ${TORNAVEL_FIND_ROOTS})
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TORNAVEL_FIND_ROOTS)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

if(TORNAVEL_WINDOWS_ARCH STREQUAL "i686")
  # Qt needs SSE2, which every processor that runs a supported Windows has.
  set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
  set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
endif()
