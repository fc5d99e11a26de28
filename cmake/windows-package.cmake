# SPDX-License-Identifier: MIT
# What a Windows player downloads, made of the folder the build made
# (cmake/windows-folder.cmake):
#   zelvik-VERSION-windows-x64.zip  the folder as ZELVIK-VERSION/
#   zelvik-VERSION-setup.exe        the installer (windows/installer.nsi)
# Both are the same bytes from every build of a commit: every file in them
# carries the commit's time (SOURCE_DATE_EPOCH), in an order of their names.
# They are made again only when the folder, the commit or this recipe
# changed.
#   cmake -DFOLDER=... -DOUT=... -DVERSION=... -DID=... -DPUBLISHER=... -DCOPYRIGHT=...
#         -DICON=<.ico> -DPYTHON=... -DMAKENSIS=... -DSOURCE=<checkout>
#         -P windows-package.cmake

cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/../desktop/cpack-dates.cmake)
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  message(FATAL_ERROR "The packages' time comes from the commit (git) or SOURCE_DATE_EPOCH: neither was found")
endif()
set(epoch $ENV{SOURCE_DATE_EPOCH})
set(name ZELVIK-${VERSION})
set(zip ${OUT}/zelvik-${VERSION}-windows-x64.zip)
set(setup ${OUT}/zelvik-${VERSION}-setup.exe)

file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${FOLDER} ${FOLDER}/*)
list(SORT files)
set(stamp "${epoch} ${VERSION}")
foreach(input IN ITEMS ${CMAKE_CURRENT_LIST_FILE} ${SOURCE}/windows/installer.nsi ${SOURCE}/scripts/pack)
  file(SHA256 ${input} hash)
  string(APPEND stamp " ${hash}")
endforeach()
foreach(file IN LISTS files)
  file(SHA256 ${FOLDER}/${file} hash)
  string(APPEND stamp " ${file}=${hash}")
endforeach()
set(stamp_file ${OUT}/package/stamp)
if(EXISTS ${stamp_file} AND EXISTS ${zip} AND EXISTS ${setup})
  file(READ ${stamp_file} last)
  if(last STREQUAL stamp)
    return()
  endif()
endif()

# The folder as it is packed, every time the commit's.
set(stage ${OUT}/package/${name})
file(REMOVE_RECURSE ${OUT}/package)
file(COPY ${FOLDER}/ DESTINATION ${stage})
execute_process(COMMAND find ${stage} -exec touch -h -d @${epoch} {} + RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "The time stamps of ${stage} could not be set")
endif()

execute_process(COMMAND ${PYTHON} ${SOURCE}/scripts/pack zip ${zip} ${stage} ${name} ${epoch} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "The zip was not made")
endif()

# The installer's lists of the files it installs and its uninstaller
# removes: exactly the folder's.
set(size 0)
set(folders)
set(last "-")
set(install "!macro ZelvikInstallFiles\n")
set(remove "!macro ZelvikRemoveFiles\n")
foreach(file IN LISTS files)
  get_filename_component(folder ${file} DIRECTORY)
  string(REPLACE "/" "\\" windows_file "${file}")
  string(REPLACE "/" "\\" windows_folder "${folder}")
  if(NOT folder STREQUAL last)
    string(APPEND install "  SetOutPath \"$INSTDIR\\${windows_folder}\"\n")
    set(last "${folder}")
  endif()
  if(NOT folder IN_LIST folders)
    list(APPEND folders ${folder})
  endif()
  string(APPEND install "  File \"${stage}/${file}\"\n")
  string(APPEND remove "  Delete \"$INSTDIR\\${windows_file}\"\n")
  file(SIZE ${FOLDER}/${file} bytes)
  math(EXPR size "${size} + ${bytes}")
endforeach()
list(REVERSE folders)
foreach(folder IN LISTS folders)
  if(folder)
    string(REPLACE "/" "\\" windows_folder "${folder}")
    string(APPEND remove "  RMDir \"$INSTDIR\\${windows_folder}\"\n")
  endif()
endforeach()
string(APPEND install "  SetOutPath \"$INSTDIR\"\n!macroend\n")
string(APPEND remove "!macroend\n")
file(WRITE ${OUT}/package/files.nsh "${install}${remove}")
math(EXPR size_kb "(${size} + 1023) / 1024")

execute_process(
  COMMAND ${MAKENSIS} -V2 -NOCD -INPUTCHARSET UTF8
    -DVERSION=${VERSION} -DID=${ID} -DPUBLISHER=${PUBLISHER} -DCOPYRIGHT=${COPYRIGHT}
    "-DDESCRIPTION=Steer a ball that never stops onto every target before the time runs out"
    -DICON=${ICON} -DFILES=${OUT}/package/files.nsh -DSIZE_KB=${size_kb}
    -DOUT=${setup}.part ${SOURCE}/windows/installer.nsi
  RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "makensis did not make the installer")
endif()
file(RENAME ${setup}.part ${setup})
file(WRITE ${stamp_file} "${stamp}")
