# `cmake --install` and `make package`: the programs and their files in one
# program folder, launchers in bin, and what a desktop needs around them.
# The language files, default.Ini and resKR.rcc are installed where they are built.
install(TARGETS orvex_vev glucalog-cli idcodetool RUNTIME DESTINATION ${GLUCALOG_PROGRAM_FOLDER})

set(GLUCALOG_PACKAGING_DIR ${CMAKE_BINARY_DIR}/packaging)

# Relative links keep the installation movable (the package test unpacks it
# anywhere); the programs find their folder through /proc/self/exe.
set(GLUCALOG_LAUNCHER_DIR ${GLUCALOG_PACKAGING_DIR}/launchers)
file(MAKE_DIRECTORY ${GLUCALOG_LAUNCHER_DIR})
foreach(pair "glucalog:Orvex VEV" "glucalog-cli:glucalog-cli" "glucalog-idcodetool:idcodetool")
    string(REPLACE ":" ";" pair "${pair}")
    list(GET pair 0 launcher)
    list(GET pair 1 program)
    file(CREATE_LINK "../${GLUCALOG_PROGRAM_FOLDER}/${program}" ${GLUCALOG_LAUNCHER_DIR}/${launcher} SYMBOLIC)
    install(FILES ${GLUCALOG_LAUNCHER_DIR}/${launcher} DESTINATION bin)
endforeach()

set(GLUCALOG_DESKTOP_FILES
    ${CMAKE_CURRENT_LIST_DIR}/org.glucalog.Glucalog.desktop
    ${CMAKE_CURRENT_LIST_DIR}/org.glucalog.Glucalog.IdCodeTool.desktop)
set(GLUCALOG_METAINFO ${CMAKE_CURRENT_LIST_DIR}/org.glucalog.Glucalog.metainfo.xml)
install(FILES ${GLUCALOG_DESKTOP_FILES} DESTINATION share/applications)
install(FILES ${GLUCALOG_METAINFO} DESTINATION share/metainfo)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/70-glucalog-cable.rules DESTINATION lib/udev/rules.d)

# The icon is drawn by artgen, like the image library.
set(GLUCALOG_ICON_FILES)
foreach(size 48 128 256)
    set(icon ${GLUCALOG_PACKAGING_DIR}/icons/${size}/glucalog.png)
    add_custom_command(OUTPUT ${icon}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${GLUCALOG_PACKAGING_DIR}/icons/${size}
        COMMAND artgen --icon ${size} ${icon}
        DEPENDS artgen
        COMMENT "Drawing the ${size} pixel icon"
        VERBATIM)
    list(APPEND GLUCALOG_ICON_FILES ${icon})
    install(FILES ${icon} DESTINATION share/icons/hicolor/${size}x${size}/apps)
endforeach()

set(GLUCALOG_MAN_PAGE ${GLUCALOG_PACKAGING_DIR}/glucalog-cli.1.gz)
add_custom_command(OUTPUT ${GLUCALOG_MAN_PAGE}
    COMMAND sh -c "gzip -9n -c '${CMAKE_CURRENT_LIST_DIR}/glucalog-cli.1' > '${GLUCALOG_MAN_PAGE}'"
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/glucalog-cli.1
    VERBATIM)
install(FILES ${GLUCALOG_MAN_PAGE} DESTINATION share/man/man1)

# Debian wants a copyright file and a compressed changelog beside every package.
set(GLUCALOG_DEB_CHANGELOG ${GLUCALOG_PACKAGING_DIR}/changelog.gz)
add_custom_command(OUTPUT ${GLUCALOG_DEB_CHANGELOG}
    COMMAND sh -c "gzip -9n -c '${CMAKE_CURRENT_LIST_DIR}/changelog' > '${GLUCALOG_DEB_CHANGELOG}'"
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/changelog
    VERBATIM)
install(FILES ${GLUCALOG_DEB_CHANGELOG} ${CMAKE_CURRENT_LIST_DIR}/copyright DESTINATION share/doc/glucalog)

add_custom_target(glucalog_install_files ALL DEPENDS ${GLUCALOG_ICON_FILES} ${GLUCALOG_MAN_PAGE} ${GLUCALOG_DEB_CHANGELOG})

set(GLUCALOG_PACKAGE_MAINTAINER "Glucalog developers <glucalog@example.org>"
    CACHE STRING "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME glucalog)
set(CPACK_PACKAGE_VENDOR "Glucalog")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "blood-glucose meter downloads, logbook, charts and reports")
# The summary above is the first line of the Description field; this follows it.
set(CPACK_PACKAGE_DESCRIPTION "Glucalog downloads the readings of a blood-glucose meter over its USB-to-serial
cable and files them per patient. It shows them as a logbook, a trend chart, a
dot chart and a target-range pie, composes report pages from these views,
prints them and sends them by e-mail, FTP or a transfer folder.
.
The package also holds glucalog-cli, which prints readings, settings, chart
statistics and the patient list for scripts, and glucalog-idcodetool, which
sets the installation's identify code. A udev rule lets the logged-in user
open the meter cable without joining the dialout group.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${GLUCALOG_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Windows need a platform plugin, which no library links to; libcurl is loaded
# at the first FTP connection, so no link names it either.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libcurl4")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${CMAKE_CURRENT_LIST_DIR}/postinst ${CMAKE_CURRENT_LIST_DIR}/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
include(CPack)

# Checks of the files a desktop reads, and of the package as a whole.
if(NOT GLUCALOG_BUILD_TESTS)
    return()
endif()
find_program(DESKTOP_FILE_VALIDATE desktop-file-validate REQUIRED)
find_program(APPSTREAMCLI appstreamcli REQUIRED)
add_test(NAME desktop_entries COMMAND ${DESKTOP_FILE_VALIDATE} ${GLUCALOG_DESKTOP_FILES})
add_test(NAME metainfo COMMAND ${APPSTREAMCLI} validate --no-net ${GLUCALOG_METAINFO})
add_test(NAME unpacked_package
    COMMAND sh ${CMAKE_SOURCE_DIR}/tests/package/unpacked-package.sh ${CMAKE_BINARY_DIR}/CPackConfig.cmake)
set_tests_properties(unpacked_package PROPERTIES TIMEOUT 900)
add_test(NAME documentation
    COMMAND sh ${CMAKE_SOURCE_DIR}/tests/package/documentation.sh $<TARGET_FILE:glucalog-cli>
            ${CMAKE_SOURCE_DIR}/packaging/glucalog-cli.1 ${GLUCALOG_METAINFO})
set_tests_properties(desktop_entries metainfo documentation unpacked_package PROPERTIES LABELS packaging)
