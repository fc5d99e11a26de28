# SPDX-License-Identifier: MIT
# The page: the game (ZELVIK.js and ZELVIK.wasm), Qt's loader and the page
# that starts them, gathered in ZELVIK/ of the build folder, a static folder
# that any web server serves.
# What Qt's own programs get: a module started by the page's loader
# (ZELVIK_entry), and what the loader asks of it.
qt_finalize_target(ZELVIK)
# The program's end is the module's: the page learns its exit status.
target_link_options(ZELVIK PRIVATE "SHELL:-s EXIT_RUNTIME=1")
find_file(ZELVIK_FACE LiberationSans-Regular.ttf PATHS /usr/share/fonts/truetype/liberation
  NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
# Liberation Sans in the program's own file system, where the game loads the
# faces it ships (fonts/ beside the program), as on Windows.
target_link_options(ZELVIK PRIVATE "SHELL:--embed-file ${ZELVIK_FACE}@/fonts/LiberationSans-Regular.ttf")
set_property(TARGET ZELVIK APPEND PROPERTY LINK_DEPENDS ${ZELVIK_FACE})
find_file(ZELVIK_QTLOADER qtloader.js PATHS ${QT6_INSTALL_PREFIX}/plugins/platforms NO_DEFAULT_PATH
  NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(ZELVIK_PAGE ${CMAKE_BINARY_DIR}/ZELVIK)
add_custom_command(TARGET ZELVIK POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E make_directory ${ZELVIK_PAGE}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:ZELVIK> $<TARGET_FILE_DIR:ZELVIK>/ZELVIK.wasm
    ${ZELVIK_QTLOADER} ${CMAKE_CURRENT_SOURCE_DIR}/web/index.html ${ZELVIK_PAGE}
  VERBATIM)

# The page in Debian's headless Chromium (ctest -L web), driven through the
# DevTools protocol; each test serves the folder on a port of its own.
enable_testing()
find_program(ZELVIK_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
add_test(NAME web_page COMMAND ${ZELVIK_PYTHON} ${CMAKE_SOURCE_DIR}/tests/web_check.py ${ZELVIK_PAGE}
  ${CMAKE_SOURCE_DIR}/docs/startup.png ${CMAKE_CURRENT_BINARY_DIR}/web-pictures)
set_tests_properties(web_page PROPERTIES TIMEOUT 300 LABELS web)
