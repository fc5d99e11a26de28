# SPDX-License-Identifier: MIT
# The folder a Windows player runs: ZELVIK.exe with exactly the DLLs and Qt
# plugins it loads, stripped. The list is written here; what the programs
# import (their PE import tables) is checked against it, so that a DLL that
# is missing, or one that nothing loads, fails the build.
# The face the game draws with goes in fonts/; the licences of all that is
# shipped in licences/. Every time stamp in the files' headers is the
# commit's (SOURCE_DATE_EPOCH), so that each build of a commit gives the
# same bytes.
#   cmake -DEXE=... -DQT=<Qt prefix> -DCXX=<compiler> -DOBJDUMP=... -DSTRIP=...
#         -DFACE=<.ttf> -DLICENCES=<name=file;...> -DOUT=<folder> -P windows-folder.cmake

cmake_minimum_required(VERSION 3.25)

# Beside the game: Qt's three modules and MinGW-w64's C++ runtime.
set(dlls Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
# Loaded by Qt, not imported: the Windows platform, and the native look of
# Windows' own controls.
set(plugins platforms/qwindows.dll styles/qwindowsvistastyle.dll)
# Windows' own, which every Windows 10 and 11 has.
set(system
  advapi32 authz comdlg32 d3d11 d3d12 d3d9 dcomp dwmapi dwrite dxgi gdi32 imm32 kernel32 mpr msvcrt netapi32
  ole32 oleaut32 setupapi shcore shell32 shlwapi user32 userenv uxtheme version winmm winspool ws2_32 wtsapi32)

function(where dll out)
  if(dll MATCHES "^Qt6")
    set(found ${QT}/bin/${dll})
  else()
    execute_process(COMMAND ${CXX} -print-file-name=${dll} OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE)
  endif()
  if(NOT IS_ABSOLUTE "${found}" OR NOT EXISTS "${found}")
    message(FATAL_ERROR "${dll}, which the game needs, was not found")
  endif()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Read from objdump by hand: CMake's file(GET_RUNTIME_DEPENDENCIES), asked for
# PE files on Linux, lowercases the imported names and then looks for them
# case by case, so it never finds Qt6Core.dll.
function(imports file out)
  execute_process(COMMAND ${OBJDUMP} -p ${file} OUTPUT_VARIABLE dump RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${OBJDUMP} could not read ${file}")
  endif()
  string(REGEX MATCHALL "DLL Name: [^\n]+" names "${dump}")
  list(TRANSFORM names REPLACE "DLL Name: " "")
  set(${out} ${names} PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
set(shipped ZELVIK.exe)
file(COPY ${EXE} DESTINATION ${OUT})
foreach(dll IN LISTS dlls)
  where(${dll} from)
  file(COPY ${from} DESTINATION ${OUT})
  list(APPEND shipped ${dll})
endforeach()
foreach(plugin IN LISTS plugins)
  get_filename_component(folder ${plugin} DIRECTORY)
  file(COPY ${QT}/plugins/${plugin} DESTINATION ${OUT}/${folder})
  list(APPEND shipped ${plugin})
endforeach()

file(COPY ${FACE} DESTINATION ${OUT}/fonts)
file(MAKE_DIRECTORY ${OUT}/licences)
foreach(licence IN LISTS LICENCES)
  string(REGEX MATCH "^([^=]+)=(.+)$" matched "${licence}")
  if(NOT EXISTS "${CMAKE_MATCH_2}")
    message(FATAL_ERROR "${CMAKE_MATCH_2}, the licence for licences/${CMAKE_MATCH_1}, was not found")
  endif()
  file(COPY_FILE ${CMAKE_MATCH_2} ${OUT}/licences/${CMAKE_MATCH_1})
endforeach()

# Every import is shipped or Windows' own; every shipped DLL is imported.
set(imported)
foreach(file IN LISTS shipped)
  imports(${OUT}/${file} names)
  foreach(name IN LISTS names)
    string(TOLOWER ${name} lower)
    string(REGEX REPLACE "\\.dll$" "" stem ${lower})
    if(name IN_LIST dlls)
      list(APPEND imported ${name})
    elseif(NOT stem IN_LIST system AND NOT lower MATCHES "^api-ms-win-")
      message(FATAL_ERROR "${file} imports ${name}, which is neither shipped nor Windows' own")
    endif()
  endforeach()
endforeach()
foreach(dll IN LISTS dlls)
  if(NOT dll IN_LIST imported)
    message(FATAL_ERROR "${dll} is shipped, but nothing imports it")
  endif()
endforeach()

# strip writes the headers' time stamp from SOURCE_DATE_EPOCH
include(${CMAKE_CURRENT_LIST_DIR}/../desktop/cpack-dates.cmake)
foreach(file IN LISTS shipped)
  execute_process(COMMAND ${STRIP} --strip-unneeded ${OUT}/${file} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${STRIP} failed on ${file}")
  endif()
endforeach()
