# SPDX-License-Identifier: MIT
# The game on Linux: Debian's hardening, the toolkit's POSIX, X11 and Wayland
# parts, the suite that only this system has, and the desktop's files and the
# Debian package. Included once by the root, after project(): what is set
# here applies to every target made after it; zelvik_system_targets() runs
# once the game's targets exist, zelvik_system_finish() last.

# Debian's hardening: stack protector, fortified calls (which need the
# optimiser), read-only relocations bound at start. A toolchain or CXXFLAGS
# that already fortify (Ubuntu's compilers do, at level 3) keep their level:
# defining it again would only warn.
include(CheckCXXSourceCompiles)
set(CMAKE_REQUIRED_FLAGS -O2)
check_cxx_source_compiles("#ifndef _FORTIFY_SOURCE
#error not fortified
#endif
int main() {}" ZELVIK_TOOLCHAIN_FORTIFIES)
unset(CMAKE_REQUIRED_FLAGS)
add_compile_options(-fstack-protector-strong)
if(NOT ZELVIK_TOOLCHAIN_FORTIFIES)
  add_compile_options($<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>)
endif()
add_link_options(-Wl,-z,relro -Wl,-z,now)

set(ZELVIK_DEFAULT_BUILD_TYPE RelWithDebInfo)
# The window's icon is built into the program.
set(ZELVIK_WINDOW_ICON ON)
# The display check before Qt starts, which only Linux makes (tests/tst_display).
set(ZELVIK_SYSTEM_SUITES tst_display)

# How the soak suite measures the memory a leak would grow.
set(ZELVIK_MEMORY_IN_USE ${CMAKE_CURRENT_SOURCE_DIR}/tests/MemoryInUsePosix.cpp)

macro(zelvik_system_targets)
  target_sources(zelvik PRIVATE toolkit/SystemPosix.cpp toolkit/DisplayLinux.cpp toolkit/WindowSystemX11.cpp
                                toolkit/WindowSystemWayland.cpp)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb)
  target_link_libraries(zelvik PRIVATE PkgConfig::XCB)
endmacro()

macro(zelvik_system_finish)
  # A game's program goes in games/ (so /usr/games from the package), on the
  # default PATH of Debian's shells and desktop sessions.
  set(ZELVIK_INSTALL_GAMESDIR games CACHE PATH "Folder for the game's program, under the prefix")
  install(TARGETS ZELVIK RUNTIME DESTINATION ${ZELVIK_INSTALL_GAMESDIR})
  foreach(size IN LISTS ZELVIK_ICON_SIZES)
    zelvik_icon(${size} png)
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME ${ZELVIK_ID}.png)
  endforeach()
  install(FILES desktop/${ZELVIK_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES desktop/${ZELVIK_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  install(FILES desktop/${ZELVIK_ID}.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  # The manual page and the changelog compressed, reproducibly (no name or
  # time in the gzip header); the licence as a machine-readable copyright file.
  set(packaged_docs)
  foreach(doc IN ITEMS ZELVIK.6 changelog)
    add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${doc}.gz
      COMMAND gzip -9nc ${CMAKE_CURRENT_SOURCE_DIR}/desktop/${doc} > ${CMAKE_CURRENT_BINARY_DIR}/${doc}.gz
      DEPENDS desktop/${doc} VERBATIM)
    list(APPEND packaged_docs ${CMAKE_CURRENT_BINARY_DIR}/${doc}.gz)
  endforeach()
  add_custom_target(docs ALL DEPENDS ${packaged_docs})
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/ZELVIK.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz desktop/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGE_NAME zelvik)
  set(CPACK_PACKAGE_VENDOR "The ZELVIK developers")
  set(CPACK_PACKAGE_CONTACT "The ZELVIK developers <games@zelvik.org>")
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "steer a ball that never stops onto every target")
  set(CPACK_PACKAGE_DESCRIPTION "A one-player arcade game: a ball steps across a grid, and you turn it\nonto every target of the level before the countdown runs out.")
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION games)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation")
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_STRIP_FILES ON)
  # Every package of one commit is the same file: its times are the commit's
  # (SOURCE_DATE_EPOCH, read when cpack runs).
  set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_SOURCE_DIR}/desktop/cpack-dates.cmake)
  include(CPack)
endmacro()
