# SPDX-License-Identifier: MIT
# Writes the page's own files into the page's folder for the build the
# folder holds: index.html, manifest.webmanifest and service-worker.js, from
# those beside this file. The build's version is a digest of its files (the
# program, Qt's loader, the icons), so that two builds of the same files are
# one version, and any change is another. Each file the page names carries
# the version; the service worker keeps them by it, with their digests.
# With ZIP, the folder is then packed as NAME/ in ZIP, the same bytes from
# every build of a commit (scripts/pack, every time the commit's).
#   cmake -DPAGE=<folder> -DDESKTOP=<.desktop> -DFACE=<colour> [-DZIP=<.zip> -DNAME=... -DPYTHON=...]
#         -P stamp.cmake
cmake_minimum_required(VERSION 3.25)
set(web ${CMAKE_CURRENT_LIST_DIR})

# The licences (copied in as text) as pages of the page's own, each with the
# game's icon: a browser shows a plain text file with the server's own icon,
# and asks the server's root for it. The README, which says what covers
# what, is licences/index.html, its names of the others links to them.
file(GLOB licences RELATIVE ${PAGE}/licences ${PAGE}/licences/*.txt)
foreach(name IN LISTS licences)
  file(READ ${PAGE}/licences/${name} text)
  string(REPLACE "&" "&amp;" text "${text}")
  string(REPLACE "<" "&lt;" text "${text}")
  string(REPLACE ">" "&gt;" text "${text}")
  string(REGEX REPLACE "\\.txt$" "" title ${name})
  set(page ${title}.html)
  if(name STREQUAL "README.txt")
    set(title "The licences")
    set(page index.html)
    foreach(other IN LISTS licences)
      string(REGEX REPLACE "\\.txt$" ".html" other ${other})
      string(REPLACE "." "\\." pattern ${other})
      string(REGEX REPLACE "(^|[^A-Za-z0-9.-])${pattern}" "\\1<a href=\"${other}\">${other}</a>" text "${text}")
    endforeach()
  endif()
  file(WRITE ${PAGE}/licences/${page} "<!doctype html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>${title}</title>\n"
    "<link rel=\"icon\" href=\"../icons/zelvik.svg\" type=\"image/svg+xml\">\n</head>\n"
    "<body>\n<pre style=\"white-space: pre-wrap\">${text}</pre>\n</body>\n</html>\n")
  file(REMOVE ${PAGE}/licences/${name})
endforeach()

# The files of a build, as the page names them. Where it has the program for
# browsers with JSPI (ZELVIK-jspi.js and .wasm), a browser takes one of the
# two programs, and its worker keeps that one.
set(kept qtloader.js ZELVIK.js ZELVIK.wasm icons/zelvik.svg icons/zelvik-192.png icons/zelvik-512.png
         icons/zelvik-maskable-512.png)
set(PAGE_JSPI false)
if(EXISTS ${PAGE}/ZELVIK-jspi.wasm)
  set(PAGE_JSPI true)
  list(APPEND kept ZELVIK-jspi.js ZELVIK-jspi.wasm)
endif()
set(digests "")
foreach(file IN LISTS kept)
  if(NOT EXISTS ${PAGE}/${file})
    message(FATAL_ERROR "${PAGE}/${file} is not there: the page is not whole")
  endif()
  file(SHA256 ${PAGE}/${file} digest)
  list(APPEND digests "${file}=${digest}")
endforeach()
string(SHA256 PAGE_VERSION "${digests}")
string(SUBSTRING ${PAGE_VERSION} 0 16 PAGE_VERSION)

# What the desktop's entry says of the game, and the play field's face.
file(STRINGS ${DESKTOP} PAGE_DESCRIPTION REGEX "^Comment=")
string(REGEX REPLACE "^Comment=" "" PAGE_DESCRIPTION "${PAGE_DESCRIPTION}")
set(PAGE_FACE ${FACE})
configure_file(${web}/index.html ${PAGE}/index.html @ONLY)
configure_file(${web}/manifest.webmanifest ${PAGE}/manifest.webmanifest @ONLY)

# The worker's list: the page itself first, as './', then each file by the
# name that carries the version.
file(SHA256 ${PAGE}/index.html digest)
set(PAGE_FILES "[\n    ['./', '${digest}'],")
file(SHA256 ${PAGE}/manifest.webmanifest digest)
string(APPEND PAGE_FILES "\n    ['manifest.webmanifest?v=${PAGE_VERSION}', '${digest}'],")
foreach(entry IN LISTS digests)
  string(REGEX MATCH "^([^=]+)=(.+)$" matched "${entry}")
  set(name ${CMAKE_MATCH_1})
  set(digest ${CMAKE_MATCH_2})
  # which browsers take it: those with JSPI, those without, or every one
  set(taken "")
  if(PAGE_JSPI AND name MATCHES "^ZELVIK-jspi\\.")
    set(taken ", 'jspi'")
  elseif(PAGE_JSPI AND name MATCHES "^ZELVIK\\.")
    set(taken ", 'no-jspi'")
  endif()
  string(APPEND PAGE_FILES "\n    ['${name}?v=${PAGE_VERSION}', '${digest}'${taken}],")
endforeach()
string(APPEND PAGE_FILES "\n]")
configure_file(${web}/service-worker.js ${PAGE}/service-worker.js @ONLY)
message(STATUS "The page: version ${PAGE_VERSION}")

if(ZIP)
  include(${web}/../desktop/cpack-dates.cmake)
  if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    message(FATAL_ERROR "The zip's time comes from the commit (git) or SOURCE_DATE_EPOCH: neither was found")
  endif()
  execute_process(COMMAND ${PYTHON} ${web}/../scripts/pack zip ${ZIP} ${PAGE} ${NAME} $ENV{SOURCE_DATE_EPOCH}
    RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${ZIP} was not made")
  endif()
endif()
