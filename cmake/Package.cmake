# The Debian package: `cpack -G DEB` in the build folder makes benchterm_<version>_<arch>.deb
# from the install rules of cmake/Install.cmake. Its library dependencies come from
# dpkg-shlibdeps; fonts-noto-cjk is added for the Chinese glyphs of the interface, xdg-utils
# for opening the operator's guide in the browser.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME benchterm)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The benchterm developers")
set(CPACK_PACKAGE_CONTACT "${BENCHTERM_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "serial console terminal of the network switch bench")
set(CPACK_PACKAGE_DESCRIPTION
    "benchterm connects a serial port of the PC to the console port of a network
switch and works with the console in one window. From the switch's own prompts
it also runs the bench jobs: a BIOS and OS upgrade, MAC address programming
from a prepared list with a report file, paced script sending and a factory
reset. The interface is Chinese, and so is the operator's guide with pictures
of the window that the package installs (benchterm --guide). The package also
holds benchterm-switchsim, a simulated switch for demonstrations.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-noto-cjk, xdg-utils")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)

include(CPack)
