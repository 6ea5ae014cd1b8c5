# How the desktop program is installed and packaged on Linux: `cmake --install` lays it out
# in the standard places (program, desktop entry, icons, AppStream metadata) and
# `make package` turns that layout into a Debian package. Only the component "program" is
# installed, so the development host and the test programs never reach the package.
if(NOT TARGET quorvanel)
  return()
endif()

include(GNUInstallDirs)

# The identity comes from the compiled-in configuration, so the package can never name the
# program differently from the program itself.
set(qv_configuration ${CMAKE_SOURCE_DIR}/config/app_context.hpp)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${qv_configuration})
set(qv_text_constant "^inline constexpr std::string_view ([A-Z_]+) = \"([^\"]*)\";$")
file(STRINGS ${qv_configuration} qv_lines REGEX "${qv_text_constant}")
foreach(line IN LISTS qv_lines)
  string(REGEX MATCH "${qv_text_constant}" _ "${line}")
  set(QV_${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
endforeach()
file(STRINGS ${qv_configuration} qv_icon_line REGEX "PACKAGE_ICONS\\[\\] = {")
string(REGEX MATCHALL "\"[^\"]+\"" qv_package_icons "${qv_icon_line}")
foreach(name PRODUCT_NAME VERSION_TEXT IDENTIFIER PACKAGE_AUTHORS PACKAGE_DESCRIPTION PACKAGE_NAME)
  if(NOT QV_${name})
    message(FATAL_ERROR "${qv_configuration} names no ${name}")
  endif()
endforeach()
if(NOT QV_VERSION_TEXT STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "the project's version ${PROJECT_VERSION} differs from the configuration's ${QV_VERSION_TEXT}")
endif()

set(QV_EXECUTABLE quorvanel)  # the target's file name
# GTK names the window's class after the executable, capitalised; docks match the desktop
# entry's StartupWMClass against it.
string(SUBSTRING ${QV_EXECUTABLE} 0 1 qv_first)
string(SUBSTRING ${QV_EXECUTABLE} 1 -1 qv_rest)
string(TOUPPER ${qv_first} qv_first)
set(QV_WM_CLASS ${qv_first}${qv_rest})

# Wrapped for the package's description; the metadata's paragraph joins the lines again.
set(QV_LONG_DESCRIPTION "A personal knowledge notebook for the desktop: short notes summarised
and tagged by a local language model, a knowledge graph, a focus timer,
a task list and a writing pad. All data stays on the machine.")
set(QV_RELEASE_DATE 2026-12-15)
string(SUBSTRING ${QV_RELEASE_DATE} 0 4 QV_RELEASE_YEAR)
set(QV_RELEASE_TIME "Tue, 15 Dec 2026 12:00:00 +0000")
set(QV_PACKAGE_MAINTAINER "${QV_PACKAGE_AUTHORS} <quorvanel@example.org>" CACHE STRING
    "The Debian package's maintainer, as \"Name <address>\"")

set(qv_linux ${CMAKE_SOURCE_DIR}/config/linux)
set(qv_out ${CMAKE_BINARY_DIR}/linux)
configure_file(${qv_linux}/app.desktop.in ${qv_out}/${QV_IDENTIFIER}.desktop @ONLY)
configure_file(${qv_linux}/app.metainfo.xml.in ${qv_out}/${QV_IDENTIFIER}.metainfo.xml @ONLY)
configure_file(${qv_linux}/changelog.in ${qv_out}/changelog @ONLY)
configure_file(${qv_linux}/copyright.in ${qv_out}/copyright @ONLY)
# Debian wants the changelog compressed at the highest level, without name or time stamp.
execute_process(COMMAND gzip -9nc ${qv_out}/changelog OUTPUT_FILE ${qv_out}/changelog.gz COMMAND_ERROR_IS_FATAL ANY)

install(TARGETS quorvanel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
install(FILES ${qv_out}/${QV_IDENTIFIER}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT program)
install(FILES ${qv_out}/${QV_IDENTIFIER}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT program)
# The packaging icons by their pixel size: "NxN.png", and "NxN@2x.png" at twice that.
foreach(icon IN LISTS qv_package_icons)
  string(REPLACE "\"" "" icon ${icon})
  if(NOT icon MATCHES "([0-9]+)x[0-9]+(@2x)?\\.png$")
    message(FATAL_ERROR "packaging icon ${icon} does not name its size")
  endif()
  set(size ${CMAKE_MATCH_1})
  if(CMAKE_MATCH_2)
    math(EXPR size "${size} * 2")
  endif()
  install(FILES ${CMAKE_SOURCE_DIR}/${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME ${QV_IDENTIFIER}.png COMPONENT program)
endforeach()
install(FILES ${qv_out}/copyright ${qv_out}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${QV_PACKAGE_NAME}
        COMPONENT program)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${QV_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${QV_VERSION_TEXT})
set(CPACK_PACKAGE_VENDOR ${QV_PACKAGE_AUTHORS})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${QV_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGE_DESCRIPTION ${QV_LONG_DESCRIPTION})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};program;/")
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${QV_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# The runtime libraries, worked out from the program by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Glyphs the page draws that a plain system may lack: emoji (the ambient sounds, notes) and
# the typeface Inter, for when the web-font service cannot be reached.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-color-emoji, fonts-inter")
include(CPack)
