# The install layout of a Linux desktop program (GNUInstallDirs): the programs, the desktop
# entry, the scalable icon, the AppStream metainfo, the man page, the documentation, the
# operator's guide (HTML with its pictures, share/benchterm/guide) and the sample files a
# program folder starts with (share/benchterm/samples).
# `cmake --install build --prefix P` puts them under P; cmake/Package.cmake packs the same
# files into a Debian package.

include(GNUInstallDirs)

set(BENCHTERM_RELEASE_DATE 2026-12-13)
set(BENCHTERM_APPSTREAM_ID org.benchterm.benchterm)
set(BENCHTERM_MAINTAINER "The benchterm developers <benchterm@example.org>"
    CACHE STRING "Maintainer named in the Debian package and its changelog")

set(BENCHTERM_DATA_OUT ${CMAKE_BINARY_DIR}/data)
# Where the package puts the guide and the sample files (the man page names them).
set(BENCHTERM_GUIDE_DIR /usr/${CMAKE_INSTALL_DATADIR}/benchterm/guide)
set(BENCHTERM_SAMPLES_DIR /usr/${CMAKE_INSTALL_DATADIR}/benchterm/samples)
configure_file(${PROJECT_SOURCE_DIR}/data/benchterm.metainfo.xml.in
               ${BENCHTERM_DATA_OUT}/${BENCHTERM_APPSTREAM_ID}.metainfo.xml @ONLY)
foreach(page benchterm.1 benchterm-switchsim.1)
    configure_file(${PROJECT_SOURCE_DIR}/data/${page}.in ${BENCHTERM_DATA_OUT}/${page} @ONLY)
endforeach()
configure_file(${PROJECT_SOURCE_DIR}/data/changelog.in ${BENCHTERM_DATA_OUT}/changelog @ONLY)

# Debian wants man pages and changelogs compressed, without name or time stamp inside.
find_program(GZIP_PROGRAM gzip REQUIRED)
set(BENCHTERM_MAN_PAGES ${BENCHTERM_DATA_OUT}/benchterm.1.gz
    ${BENCHTERM_DATA_OUT}/benchterm-switchsim.1.gz)
set(BENCHTERM_COMPRESSED ${BENCHTERM_MAN_PAGES} ${BENCHTERM_DATA_OUT}/changelog.gz)
foreach(out IN LISTS BENCHTERM_COMPRESSED)
    string(REGEX REPLACE "\\.gz$" "" in ${out})
    add_custom_command(OUTPUT ${out}
        COMMAND ${GZIP_PROGRAM} -9nkf ${in}
        DEPENDS ${in}
        COMMENT "Compressing ${in}"
        VERBATIM)
endforeach()
add_custom_target(benchterm_data ALL DEPENDS ${BENCHTERM_COMPRESSED})

install(TARGETS benchterm benchterm-switchsim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/data/benchterm.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/data/benchterm.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${BENCHTERM_DATA_OUT}/${BENCHTERM_APPSTREAM_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${BENCHTERM_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/data/copyright
              ${BENCHTERM_DATA_OUT}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/samples/
        DESTINATION ${CMAKE_INSTALL_DATADIR}/benchterm/samples)
if(TARGET guide)
    install(DIRECTORY ${BENCHTERM_GUIDE_OUT}/
            DESTINATION ${CMAKE_INSTALL_DATADIR}/benchterm/guide
            FILES_MATCHING PATTERN "*.html" PATTERN "*.png" PATTERN "*.css")
endif()
