# The Debian package (tools/build-deb.sh runs cpack -G DEB on a build tree): the files of
# `cmake --install` under /usr, plus what Debian asks of every package, the copyright file
# and a changelog under /usr/share/doc/pluvenor.
set(PLUVENOR_DEB_MAINTAINER "Pluvenor maintainers <maintainers@users.noreply.c-seed-2831643b.example>"
  CACHE STRING "Maintainer field of the Debian package (name <address>)")

set(deb_doc ${CMAKE_INSTALL_DATADIR}/doc/pluvenor)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright DESTINATION ${deb_doc})
# The changelog in Debian's format (the users' change log is CHANGELOG.md, 更新日志 in the
# portable folder) and a manual page for each program, compressed as Debian compresses
# them: gzip -9 without the file's name and time. The changelog's date is the time of
# configuring, or SOURCE_DATE_EPOCH when it is set (a reproducible build).
string(TIMESTAMP deb_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog @ONLY)
find_program(PLUVENOR_GZIP gzip REQUIRED)
set(deb_gzipped "")
foreach(pair "debian/changelog|${CMAKE_CURRENT_BINARY_DIR}/debian/changelog|${deb_doc}"
    "man/pluvenor.1|${PROJECT_SOURCE_DIR}/resources/man/pluvenor.1|${CMAKE_INSTALL_MANDIR}/man1"
    "man/pluvenor-cli.1|${PROJECT_SOURCE_DIR}/resources/man/pluvenor-cli.1|${CMAKE_INSTALL_MANDIR}/man1")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 name)
  list(GET pair 1 from)
  list(GET pair 2 destination)
  set(gz ${CMAKE_CURRENT_BINARY_DIR}/${name}.gz)
  add_custom_command(OUTPUT ${gz}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/man
    COMMAND ${PLUVENOR_GZIP} -9n -c ${from} > ${gz}
    DEPENDS ${from}
    VERBATIM)
  list(APPEND deb_gzipped ${gz})
  install(FILES ${gz} DESTINATION ${destination})
endforeach()
add_custom_target(debian_docs ALL DEPENDS ${deb_gzipped})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pluvenor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${PLUVENOR_DEB_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "storm-water drainage design (rainstorm intensity, pipes, ditches)")
# cpack puts the summary on the first line and this text below it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Pluvenor computes the rainstorm intensity of Chinese cities and counties from
their published formulas, the design flow of roofs and catchments, and the size
of rain-water pipes, risers and ditches; it designs and checks sewer lines,
draws their longitudinal profiles and design storms, and writes calculation
books. The program and its manual are in Chinese.
.
This package holds the window program (pluvenor), the command-line program
(pluvenor-cli), the formula database inside both, the manual and a menu entry.")
set(CPACK_DEBIAN_PACKAGE_NAME pluvenor)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
if(PLUVENOR_MAKER_WEB_ADDRESS)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${PLUVENOR_MAKER_WEB_ADDRESS})
endif()
# Depends from the libraries the two programs link (dpkg-shlibdeps), and the Qt plugin that
# no program links but every one loads: the SQLite driver of the formula database.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite")
# Qt's own buttons and dialogs in Chinese; a font with the Chinese characters (the program
# takes any of WenQuanYi Micro Hei, Noto Sans CJK and a few others, so another CJK font serves).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, fonts-wqy-microhei | fonts-noto-cjk")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# The package is made of the files of pluvenor, pluvenor-cli and the manual, which
# tools/build-deb.sh builds; the install step of cpack does not build the whole tree (tests).
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
include(CPack)
