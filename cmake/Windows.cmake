# SPDX-License-Identifier: MIT
# The game on 64-bit Windows, cross-built with MinGW-w64 (cmake/mingw-w64.cmake)
# against Qt for Windows (scripts/windows-qt): Windows' own hardening, the
# toolkit's Windows parts, what Windows shows of the program before it runs,
# and the folder a player runs with the installer and the zip made of it.
# Included once by the root, after project(): what is set here applies to
# every target made after it; zelvik_system_targets() runs once the game's
# targets exist, zelvik_system_finish() last.

# Windows' own hardening: address-space layout randomisation (with 64-bit
# addresses) and no execution of data. MinGW-w64 10's stack protector and
# fortified calls would need one more runtime DLL (libssp) beside the game.
add_link_options(-Wl,--dynamicbase -Wl,--nxcompat -Wl,--high-entropy-va)

set(ZELVIK_DEFAULT_BUILD_TYPE RelWithDebInfo)
set(ZELVIK_WINDOW_ICON ON)
# A Windows build builds the in-process suites, and a Linux build runs them
# under Wine (tests/CMakeLists.txt); the desktop tier is Linux's.
set(ZELVIK_DESKTOP_TESTS OFF)

# How the soak suite measures the memory a leak would grow.
set(ZELVIK_MEMORY_IN_USE ${CMAKE_CURRENT_SOURCE_DIR}/tests/MemoryInUseWindows.cpp)

macro(zelvik_system_targets)
  target_sources(zelvik PRIVATE toolkit/SystemWindows.cpp toolkit/DisplayWindows.cpp toolkit/WindowSystemWindows.cpp)
  # the application ID (shell32), on every Windows from 7 on
  target_link_libraries(zelvik PRIVATE shell32)
endmacro()

macro(zelvik_system_finish)
  find_program(ZELVIK_OBJDUMP ${ZELVIK_MINGW}-objdump REQUIRED)
  find_program(ZELVIK_STRIP ${ZELVIK_MINGW}-strip REQUIRED)
  find_program(ZELVIK_PYTHON python3 REQUIRED)
  find_program(ZELVIK_MAKENSIS makensis REQUIRED)
  find_program(ZELVIK_ICOTOOL icotool REQUIRED)
  # Liberation Sans, which Windows does not have, from Debian's package (OFL)
  find_file(ZELVIK_FACE LiberationSans-Regular.ttf PATHS /usr/share/fonts/truetype/liberation
    NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  # beside the suites too, which draw as the game does
  file(COPY ${ZELVIK_FACE} DESTINATION ${CMAKE_BINARY_DIR}/tests/fonts)
  # The licences of everything shipped, each from where Debian keeps it:
  # the game's; Qt's (with its third-party parts, written by
  # scripts/windows-qt); GCC's runtime (libstdc++, libgcc, with the runtime
  # library exception) and MinGW-w64's (winpthreads); the face's (OFL).
  set(licences
    ZELVIK.txt=${CMAKE_CURRENT_SOURCE_DIR}/LICENSE
    Qt-LGPL-3.0.txt=${QT6_INSTALL_PREFIX}/licences/Qt-LGPL-3.0.txt
    Qt-GPL-3.0.txt=${QT6_INSTALL_PREFIX}/licences/Qt-GPL-3.0.txt
    Qt-third-party.txt=${QT6_INSTALL_PREFIX}/licences/Qt-third-party.txt
    Qt-Debian-copyright.txt=${QT6_INSTALL_PREFIX}/licences/Qt-Debian-copyright.txt
    GCC-runtime.txt=/usr/share/doc/gcc-mingw-w64-base/copyright
    GPL-3.0.txt=/usr/share/common-licenses/GPL-3
    MinGW-w64.txt=/usr/share/doc/mingw-w64-common/copyright
    LiberationSans.txt=/usr/share/doc/fonts-liberation/copyright
    README.txt=${CMAKE_CURRENT_SOURCE_DIR}/windows/licences.txt)

  # What Windows shows of the program before it runs: the icon (rendered
  # from the desktop's SVG at each size Windows asks for), the manifest and
  # the version.
  # Each picture is kept as PNG in the icon (--raw), which Windows Vista and
  # later read at every size.
  set(ico_pngs)
  set(ico_raw)
  foreach(size IN ITEMS 16 20 24 32 40 48 64 256)
    zelvik_icon(${size} png)
    list(APPEND ico_pngs ${png})
    list(APPEND ico_raw --raw=${png})
  endforeach()
  set(ZELVIK_ICO ${CMAKE_CURRENT_BINARY_DIR}/ZELVIK.ico)
  add_custom_command(OUTPUT ${ZELVIK_ICO}
    COMMAND ${ZELVIK_ICOTOOL} --create --output=${ZELVIK_ICO} ${ico_raw}
    DEPENDS ${ico_pngs} VERBATIM)
  set(ZELVIK_PUBLISHER "The ZELVIK developers")
  set(ZELVIK_COPYRIGHT "© 2026 The ZELVIK developers")
  enable_language(RC)
  set(ZELVIK_MANIFEST ${CMAKE_CURRENT_BINARY_DIR}/ZELVIK.manifest)
  configure_file(windows/ZELVIK.manifest.in ${ZELVIK_MANIFEST} @ONLY)
  configure_file(windows/ZELVIK.rc.in ${CMAKE_CURRENT_BINARY_DIR}/ZELVIK.rc @ONLY)
  target_sources(ZELVIK PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/ZELVIK.rc)
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/ZELVIK.rc PROPERTIES
    OBJECT_DEPENDS "${ZELVIK_ICO};${ZELVIK_MANIFEST}")
  # a Windows program: no console window opens with it
  set_target_properties(ZELVIK PROPERTIES WIN32_EXECUTABLE ON)

  # Made on every build: the time stamps in the folder's files and the
  # packages are the commit's, which changes without any source changing.
  add_custom_target(windows-packages ALL
    COMMAND ${CMAKE_COMMAND} -DEXE=$<TARGET_FILE:ZELVIK> -DQT=${QT6_INSTALL_PREFIX} -DCXX=${CMAKE_CXX_COMPILER}
      -DOBJDUMP=${ZELVIK_OBJDUMP} -DSTRIP=${ZELVIK_STRIP} -DFACE=${ZELVIK_FACE}
      "-DLICENCES=${licences}" -DOUT=${CMAKE_BINARY_DIR}/ZELVIK
      -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/windows-folder.cmake
    COMMAND ${CMAKE_COMMAND} -DFOLDER=${CMAKE_BINARY_DIR}/ZELVIK -DOUT=${CMAKE_BINARY_DIR}
      -DVERSION=${PROJECT_VERSION} -DID=${ZELVIK_ID} "-DPUBLISHER=${ZELVIK_PUBLISHER}"
      "-DCOPYRIGHT=${ZELVIK_COPYRIGHT}" -DICON=${ZELVIK_ICO}
      -DPYTHON=${ZELVIK_PYTHON} -DMAKENSIS=${ZELVIK_MAKENSIS} -DSOURCE=${CMAKE_CURRENT_SOURCE_DIR}
      -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/windows-package.cmake
    DEPENDS ZELVIK VERBATIM)
  if(BUILD_TESTING)
    # the bare window beside which the game's start-up under Wine is timed
    # (scripts/bench --windows), a Windows program as the game is
    add_executable(bench_baseline WIN32 bench/baseline.cpp)
    target_link_libraries(bench_baseline PRIVATE Qt6::Widgets)
    set_target_properties(bench_baseline PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  endif()
endmacro()
