# What a Unix installation holds besides the program (the menu-entry maker,
# manual pages, copyright, changelog and the scheduling examples), and the
# Debian package made of it by CPack: `cpack -G DEB` in a build tree, or
# scripts/package.

set(TORNAVEL_MAINTAINER "Tornavel maintainers <tornavel@example.invalid>"
    CACHE STRING "Maintainer named in the Debian package and its changelog")

install(PROGRAMS ${PROJECT_SOURCE_DIR}/data/tornavel-crear-acceso DESTINATION ${CMAKE_INSTALL_BINDIR})

# The changelog and manual pages carry the version and date of the build:
# the date is SOURCE_DATE_EPOCH's when set, so a package can be rebuilt
# byte for byte.
string(TIMESTAMP TORNAVEL_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
string(TIMESTAMP TORNAVEL_MANUAL_DATE "%Y-%m-%d" UTC)

set(docs ${CMAKE_CURRENT_BINARY_DIR}/doc)
configure_file(${PROJECT_SOURCE_DIR}/doc/changelog.in ${docs}/changelog @ONLY)
set(compressed ${docs}/changelog.gz)
foreach(page tornavel.1 tornavel-crear-acceso.1)
  configure_file(${PROJECT_SOURCE_DIR}/doc/${page} ${docs}/${page} @ONLY)
  list(APPEND compressed ${docs}/${page}.gz)
endforeach()
# Debian wants these compressed at the highest level and without a time
# stamp in the gzip header.
foreach(gz IN LISTS compressed)
  string(REGEX REPLACE "\\.gz$" "" plain ${gz})
  add_custom_command(OUTPUT ${gz} COMMAND gzip -9nc ${plain} > ${gz} DEPENDS ${plain} VERBATIM)
endforeach()
add_custom_target(tornavel_docs ALL DEPENDS ${compressed})

# The pages are Spanish: man finds them under es/ for a Spanish locale
# (es_MX.UTF-8 looks in es_MX.UTF-8, es_MX, then es) and in man1 for any other.
foreach(dir man1 es/man1)
  install(FILES ${docs}/tornavel.1.gz ${docs}/tornavel-crear-acceso.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/${dir})
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/doc/copyright ${docs}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${PROJECT_NAME})
# A nightly systemd service and its timer, to copy to /etc/systemd/system
# and adapt: the package starts nothing by itself.
install(FILES ${PROJECT_SOURCE_DIR}/doc/examples/tornavel-nocturno.service
              ${PROJECT_SOURCE_DIR}/doc/examples/tornavel-nocturno.timer
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${PROJECT_NAME}/examples)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${TORNAVEL_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# CPack indents the lines after the summary and marks the empty one.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [=[queue Microsip inventory documents for Sondel's replication
Tornavel puts the inventory documents of a Microsip company database, on a
Firebird server, into the export queue of Sondel, so that Sondel sends them
to the other sites, and takes them out of the queue again. The operator picks
a date range and, optionally, one inventory concept and one warehouse.

It is started in Sondel's folder and reads Microsip's connection catalogue
from a Wine prefix; tornavel-crear-acceso makes a menu entry for a folder.
The interface is in Spanish.]=])
# The package's own libraries come from dpkg-shlibdeps. The Firebird client
# is opened with dlopen, so no tool sees it; the window cannot appear without
# Qt's platform plugins, which Qt itself only recommends.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libfbclient2, qt6-qpa-plugins")
# The fonts and Spanish button texts the window is designed with.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wine, fonts-liberation, qt6-translations-l10n")
# The embedded engine opens catalogue entries that name no server: the one of
# the client library's version (3.0 on Debian 12, 4.0 on Debian 13).
set(TORNAVEL_FB_ENGINE_PACKAGE "firebird3.0-server-core" CACHE STRING "the package of the client library's embedded engine")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "${TORNAVEL_FB_ENGINE_PACKAGE}, desktop-file-utils")
include(CPack)
