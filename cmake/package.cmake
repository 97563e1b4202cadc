# What is installed, and the Debian package of it (cmake --build build --target package).

# Every program of src/ is installed but the build's own helpers, so a new host program is in
# bin/ and in the package without a word here.
set(DOBRANA_BUILD_ONLY_PROGRAMS dobrana-demo dobrana-drivers)
function(dobrana_programs_in directory result)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  set(found)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE" AND NOT target IN_LIST DOBRANA_BUILD_ONLY_PROGRAMS)
      list(APPEND found ${target})
    endif()
  endforeach()
  foreach(subdirectory IN LISTS subdirectories)
    dobrana_programs_in(${subdirectory} more)
    list(APPEND found ${more})
  endforeach()
  set(${result} ${found} PARENT_SCOPE)
endfunction()
set(DOBRANA_PROGRAMS)
foreach(dir IN LISTS DOBRANA_SUBSYSTEMS)
  if(EXISTS ${PROJECT_SOURCE_DIR}/src/${dir}/CMakeLists.txt)
    dobrana_programs_in(${PROJECT_SOURCE_DIR}/src/${dir} programs)
    list(APPEND DOBRANA_PROGRAMS ${programs})
  endif()
endforeach()
install(TARGETS ${DOBRANA_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

set(DOBRANA_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/dobrana)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION ${DOBRANA_DOC_DIR})

# The version the programs answer to --version.
file(STRINGS ${PROJECT_SOURCE_DIR}/src/formats/program_info.h version_line REGEX "kSystemVersion = \"")
string(REGEX REPLACE ".*kSystemVersion = \"([^\"]+)\".*" "\\1" DOBRANA_VERSION "${version_line}")

set(DOBRANA_MAINTAINER "Dobrana developers <dobrana@example.org>")
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME dobrana)
set(CPACK_PACKAGE_VERSION ${DOBRANA_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT "${DOBRANA_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "holiday flats: addresses, reservations, letters, printing")
# Lines as the package shows them (at most 80 columns).
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
       "Dobrana keeps a small house of holiday flats: customer addresses,"
       "reservations per flat, letters from templates with formulas, printing with a"
       "letterhead graphic, export for a word processor, reminders, the year-end"
       "statement and backups. The full-screen programs run in a Linux terminal with"
       "German screens."
       ""
       "The package holds the programs, their man pages in German and English, and"
       "the installation diskette, from which dobrana-install sets up a data"
       "directory.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the libraries do not say: the PDF printer draws its text in DejaVu Sans Mono.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
# Debian's form of the staged files: man pages and changelog compressed, the diskette's programs
# links to those in /usr/bin.
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/finish_package.cmake)
set(CPACK_DOBRANA_CHANGELOG ${CMAKE_BINARY_DIR}/packaging/changelog)
set(CPACK_DOBRANA_DOC_DIR ${DOBRANA_DOC_DIR})
set(CPACK_DOBRANA_DISKETTE_DIR ${CMAKE_INSTALL_DATADIR}/dobrana/diskette)
set(CPACK_DOBRANA_BIN_DIR ${CMAKE_INSTALL_BINDIR})
set(CPACK_DOBRANA_MAN_DIR ${CMAKE_INSTALL_MANDIR})
set(CPACK_DOBRANA_DISKETTE_PROGRAMS ${DOBRANA_DISKETTE_PROGRAMS})
include(CPack)
