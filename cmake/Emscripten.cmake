# SPDX-License-Identifier: MIT
# The game in a browser, built with emscripten against Qt for WebAssembly
# (scripts/web): the toolkit's parts for a page, and the page itself, a
# static folder any web server serves, with its tests in a real browser.
# Included once by the root, after project(): what is set here applies to
# every target made after it; zelvik_system_targets() runs once the game's
# targets exist, zelvik_system_finish() last.

# WebAssembly keeps its stack and its code out of the program's reach: there
# is nothing to harden of that kind. A handler's failure is caught and shown
# in an error box, and emscripten leaves catching out unless asked: its
# JavaScript-based exceptions, as WebAssembly's own do not go with asyncify
# (the error box's event loop, docs/web.md).
# The program for browsers that suspend WebAssembly themselves (JSPI) is a
# build of its own (ZELVIK_WEB_JSPI, against the Qt of scripts/web-qt
# --jspi): it throws WebAssembly's own exceptions, as JSPI cannot suspend
# through emscripten's JavaScript-based ones.
option(ZELVIK_WEB_JSPI "The program for browsers with JSPI (scripts/web builds its ZELVIK target alone)" OFF)
# That build, which the page takes in as ZELVIK-jspi.js and .wasm (scripts/web
# builds it first, in BUILD/jspi): without it, the page has the one program.
set(ZELVIK_WEB_JSPI_BUILD "" CACHE PATH "The build of the program for browsers with JSPI")
if(ZELVIK_WEB_JSPI)
  add_compile_options(-fwasm-exceptions)
  add_link_options(-fwasm-exceptions)
else()
  add_compile_options(-fexceptions)
  add_link_options(-fexceptions)
endif()

# A page is downloaded: no debugging information in it, which would also
# keep the optimiser from shrinking it.
set(ZELVIK_DEFAULT_BUILD_TYPE Release)
# A page shows no window icon: it has its own (below).
set(ZELVIK_WINDOW_ICON OFF)
# The suites do not run in a page: the page's tests do, in a real browser
# (below).
set(BUILD_TESTING OFF)

macro(zelvik_system_targets)
  target_sources(zelvik PRIVATE toolkit/SystemWeb.cpp toolkit/DisplayWeb.cpp toolkit/WindowSystemWeb.cpp)
  # the screen's scale factor, for a window smaller than the game
  target_link_libraries(zelvik PRIVATE Qt6::GuiPrivate)
endmacro()

# The link of a program for browsers with JSPI. Suspended by the browser: a
# modal box's event loop suspends in the call that opened it, which is
# promising. Those of the page's events are, in Qt
# (web/qt/jspi-entries.patch); Qt's timer callback and its call that sends
# the posted events (the game's handlers) are made so here.
function(zelvik_jspi_link target)
  set(entries _ZN20QEventDispatcherWasm17callProcessTimersEPv qt_wasm_run_async)
  list(TRANSFORM entries PREPEND _ OUTPUT_VARIABLE exported)
  list(JOIN entries , entries)
  list(JOIN exported , exported)
  # (emscripten 3.1.69 calls JSPI experimental, and says so at each link)
  target_link_options(${target} PRIVATE "SHELL:-s JSPI" -Wno-experimental "SHELL:-s JSPI_EXPORTS=${entries}"
    "SHELL:-s EXPORTED_FUNCTIONS=_main,${exported}" "SHELL:--js-library ${CMAKE_CURRENT_SOURCE_DIR}/web/jspi.js")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/web/jspi.js)
endfunction()

macro(zelvik_system_finish)
  # What Qt's own programs get: a module started by the page's loader
  # (ZELVIK_entry), and what the loader asks of it.
  qt_finalize_target(ZELVIK)
  # The program's end is the module's: the page learns its exit status.
  target_link_options(ZELVIK PRIVATE "SHELL:-s EXIT_RUNTIME=1")
  if(ZELVIK_WEB_JSPI)
    zelvik_jspi_link(ZELVIK)
  endif()
  find_file(ZELVIK_FACE LiberationSans-Regular.ttf PATHS /usr/share/fonts/truetype/liberation
    NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  # Liberation Sans in the program's own file system, where the game loads the
  # faces it ships (fonts/ beside the program), as on Windows.
  target_link_options(ZELVIK PRIVATE "SHELL:--embed-file ${ZELVIK_FACE}@/fonts/LiberationSans-Regular.ttf")
  set_property(TARGET ZELVIK APPEND PROPERTY LINK_DEPENDS ${ZELVIK_FACE})
  find_file(ZELVIK_QTLOADER qtloader.js PATHS ${QT6_INSTALL_PREFIX}/plugins/platforms NO_DEFAULT_PATH
    NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  find_program(ZELVIK_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  set(ZELVIK_PAGE ${CMAKE_BINARY_DIR}/ZELVIK)
  add_custom_command(TARGET ZELVIK POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ZELVIK_PAGE}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:ZELVIK> $<TARGET_FILE_DIR:ZELVIK>/ZELVIK.wasm
      ${ZELVIK_QTLOADER} ${ZELVIK_PAGE}
    VERBATIM)

  # The page's icons (its tab's, and an installed app's): the desktop's SVG,
  # and pictures of it at the sizes browsers ask an app for; the maskable one
  # keeps the icon within the middle four fifths a mask may leave, on the play
  # field's face.
  # The play field's face: Fusion's window colour, which the field is drawn on.
  set(ZELVIK_PAGE_FACE "#efefef")
  zelvik_icon(192 icon_192)
  zelvik_icon(512 icon_512)
  set(icon_maskable ${CMAKE_CURRENT_BINARY_DIR}/icons/maskable-512.png)
  add_custom_command(OUTPUT ${icon_maskable}
    COMMAND ${RSVG_CONVERT} --page-width 512 --page-height 512 --left 51 --top 51 -w 410 -h 410
      --background-color ${ZELVIK_PAGE_FACE} -o ${icon_maskable} ${CMAKE_CURRENT_SOURCE_DIR}/desktop/${ZELVIK_ID}.svg
    DEPENDS desktop/${ZELVIK_ID}.svg VERBATIM)

  # The licences of all that the page carries, each from where Debian keeps
  # it: the game's; Qt's (written by scripts/web-qt); emscripten's runtime
  # (musl, libc++, libc++abi, compiler-rt and its own, in Debian's record of
  # the package's copyrights, and musl's own notice); the face's (OFL).
  set(ZELVIK_WEB_LICENCES
    ZELVIK.txt=${CMAKE_CURRENT_SOURCE_DIR}/LICENSE
    Qt-LGPL-3.0.txt=${QT6_INSTALL_PREFIX}/licences/Qt-LGPL-3.0.txt
    Qt-third-party.txt=${QT6_INSTALL_PREFIX}/licences/Qt-third-party.txt
    Qt-Debian-copyright.txt=${QT6_INSTALL_PREFIX}/licences/Qt-Debian-copyright.txt
    emscripten-Debian-copyright.txt=/usr/share/doc/emscripten/copyright
    musl.txt=/usr/share/emscripten/system/lib/libc/musl/COPYRIGHT
    LiberationSans.txt=/usr/share/doc/fonts-liberation/copyright
    Apache-2.0.txt=/usr/share/common-licenses/Apache-2.0
    GPL-3.0.txt=/usr/share/common-licenses/GPL-3
    README.txt=${CMAKE_CURRENT_SOURCE_DIR}/web/licences.txt)
  set(licence_copies)
  set(licence_files)
  foreach(licence IN LISTS ZELVIK_WEB_LICENCES)
    string(REGEX MATCH "^([^=]+)=(.+)$" matched "${licence}")
    list(APPEND licence_copies COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_MATCH_2} ${ZELVIK_PAGE}/licences/${CMAKE_MATCH_1})
    list(APPEND licence_files ${CMAKE_MATCH_2})
  endforeach()

  # The page's own files (web/stamp.cmake), with the build's version in each,
  # then the page as one file to host: zelvik-VERSION-web.zip, the folder as
  # ZELVIK-VERSION/, the same bytes from every build of a commit.
  set(ZELVIK_WEB_ZIP ${CMAKE_BINARY_DIR}/zelvik-${PROJECT_VERSION}-web.zip)
  set(jspi_copies)
  set(jspi_files)
  if(ZELVIK_WEB_JSPI_BUILD)
    foreach(ending IN ITEMS js wasm)
      list(APPEND jspi_copies COMMAND ${CMAKE_COMMAND} -E copy ${ZELVIK_WEB_JSPI_BUILD}/ZELVIK.${ending}
        ${ZELVIK_PAGE}/ZELVIK-jspi.${ending})
      list(APPEND jspi_files ${ZELVIK_WEB_JSPI_BUILD}/ZELVIK.${ending})
    endforeach()
  else()
    list(APPEND jspi_copies COMMAND ${CMAKE_COMMAND} -E rm -f ${ZELVIK_PAGE}/ZELVIK-jspi.js ${ZELVIK_PAGE}/ZELVIK-jspi.wasm)
  endif()
  add_custom_target(web-page ALL
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${ZELVIK_PAGE}/icons ${ZELVIK_PAGE}/licences
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ZELVIK_PAGE}/icons ${ZELVIK_PAGE}/licences
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/desktop/${ZELVIK_ID}.svg ${ZELVIK_PAGE}/icons/zelvik.svg
    COMMAND ${CMAKE_COMMAND} -E copy ${icon_192} ${ZELVIK_PAGE}/icons/zelvik-192.png
    COMMAND ${CMAKE_COMMAND} -E copy ${icon_512} ${ZELVIK_PAGE}/icons/zelvik-512.png
    COMMAND ${CMAKE_COMMAND} -E copy ${icon_maskable} ${ZELVIK_PAGE}/icons/zelvik-maskable-512.png
    ${licence_copies}
    ${jspi_copies}
    COMMAND ${CMAKE_COMMAND} -DPAGE=${ZELVIK_PAGE} -DDESKTOP=${CMAKE_CURRENT_SOURCE_DIR}/desktop/${ZELVIK_ID}.desktop
      -DFACE=${ZELVIK_PAGE_FACE} -DZIP=${ZELVIK_WEB_ZIP} -DNAME=ZELVIK-${PROJECT_VERSION} -DPYTHON=${ZELVIK_PYTHON}
      -P ${CMAKE_CURRENT_SOURCE_DIR}/web/stamp.cmake
    DEPENDS ZELVIK ${icon_192} ${icon_512} ${icon_maskable} ${licence_files} ${jspi_files} web/stamp.cmake web/index.html
      web/manifest.webmanifest web/service-worker.js scripts/pack
    BYPRODUCTS ${ZELVIK_WEB_ZIP}
    VERBATIM)

  # The yardstick of the page's size and start (scripts/bench --web): the bare
  # Qt window of bench/baseline.cpp, built and loaded the same way, in
  # Baseline/ (cmake --build BUILD --target web-baseline).
  # Where the page has a program for browsers with JSPI, so has the bare one:
  # that build's bench_baseline, as bench_baseline-jspi.js and .wasm (built
  # there first: scripts/bench does).
  add_executable(bench_baseline EXCLUDE_FROM_ALL bench/baseline.cpp)
  target_link_libraries(bench_baseline PRIVATE Qt6::Widgets)
  qt_finalize_target(bench_baseline)
  if(ZELVIK_WEB_JSPI)
    zelvik_jspi_link(bench_baseline)
  endif()
  # (with the game's face, as Qt's page brings none)
  target_link_options(bench_baseline PRIVATE "SHELL:--embed-file ${ZELVIK_FACE}@/fonts/LiberationSans-Regular.ttf")
  set(baseline_jspi_copies "")
  set(BASELINE_JSPI false)
  if(ZELVIK_WEB_JSPI_BUILD)
    set(BASELINE_JSPI true)
    foreach(ending js wasm)
      list(APPEND baseline_jspi_copies COMMAND ${CMAKE_COMMAND} -E copy
        ${ZELVIK_WEB_JSPI_BUILD}/bench_baseline.${ending} ${CMAKE_BINARY_DIR}/Baseline/bench_baseline-jspi.${ending})
    endforeach()
  endif()
  configure_file(bench/web-baseline.html ${CMAKE_BINARY_DIR}/web-baseline.html @ONLY)
  add_custom_target(web-baseline
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/Baseline
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:bench_baseline>
      $<TARGET_FILE_DIR:bench_baseline>/bench_baseline.wasm ${ZELVIK_QTLOADER} ${CMAKE_BINARY_DIR}/Baseline
    ${baseline_jspi_copies}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/web-baseline.html ${CMAKE_BINARY_DIR}/Baseline/index.html
    DEPENDS bench_baseline ${CMAKE_BINARY_DIR}/web-baseline.html VERBATIM)

  # The page in Debian's headless Chromium (ctest -L web), driven through the
  # DevTools protocol; each test serves the folder on a port of its own.
  enable_testing()
  add_test(NAME web_page COMMAND ${ZELVIK_PYTHON} ${CMAKE_SOURCE_DIR}/tests/web_check.py ${ZELVIK_PAGE}
    ${CMAKE_SOURCE_DIR}/docs/startup.png ${CMAKE_CURRENT_BINARY_DIR}/web-pictures)
  set_tests_properties(web_page PROPERTIES TIMEOUT 300 LABELS web)
  # The same page in Firefox ESR (WebDriver BiDi) and WebKitGTK's MiniBrowser
  # (WebKitWebDriver, under Xvfb).
  add_test(NAME web_engines COMMAND ${ZELVIK_PYTHON} ${CMAKE_SOURCE_DIR}/tests/web_check.py ${ZELVIK_PAGE}
    ${CMAKE_SOURCE_DIR}/docs/startup.png ${CMAKE_CURRENT_BINARY_DIR}/web-pictures engines)
  set_tests_properties(web_engines PROPERTIES TIMEOUT 300 LABELS web)
  # The page in Chromium and in Firefox ESR, each in a window on an X server
  # of its own, read by the screen reader itself (Orca) over the real
  # accessibility bus.
  foreach(browser IN ITEMS chromium firefox)
    add_test(NAME web_orca_${browser}
      COMMAND ${ZELVIK_PYTHON} ${CMAKE_SOURCE_DIR}/tests/atspi_check.py --page ${ZELVIK_PAGE} ${browser})
    set_tests_properties(web_orca_${browser} PROPERTIES TIMEOUT 900 LABELS web)
  endforeach()
  # The zip and the folder, the same bytes from a second build in other folders.
  add_test(NAME web_reproducible COMMAND bash ${CMAKE_SOURCE_DIR}/tests/rebuild_check.sh ${CMAKE_BINARY_DIR}
    ${CMAKE_SOURCE_DIR} web-page zelvik-${PROJECT_VERSION}-web.zip)
  set_tests_properties(web_reproducible PROPERTIES TIMEOUT 1200 LABELS web)
endmacro()
