# Packages: `cpack -G DEB` in a configured build folder; scripts/package.sh makes the Debian
# package from a build of only what ships. docs/packaging.md says how the Windows installer and
# the macOS bundle are made.
set(CPACK_PACKAGE_NAME kelvra)
set(CPACK_PACKAGE_VENDOR Kelvra)
set(CPACK_PACKAGE_CONTACT "Kelvra <support@kelvra.example>")
set(CPACK_PACKAGE_HOMEPAGE_URL https://www.kelvra.example)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Desktop companion of hand-held water-analysis meters")
set(CPACK_PACKAGE_INSTALL_DIRECTORY Kelvra)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
# The extended description below the synopsis (CPack puts the summary first); Debian wants its
# lines within 80 characters.
string(JOIN "\n" CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Kelvra finds the meter on a serial port, downloads its stored measurements,"
  "saves, exports and prints them, manages the photometers' user-defined"
  "programs and reads the meter's calibration protocols."
  "."
  "The package also holds kelvra-cli, the same rules on the command line for"
  "scripts and laboratory systems, and kelvra-metersim, a virtual meter on a"
  "pseudo-terminal for trying the program without a device.")
# The libraries the programs link come from dpkg-shlibdeps; what they load at run time is named
# here: the SVG plug-in, the platform plug-ins, a font and Qt's German translations.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6, qt6-qpa-plugins, qt6-translations-l10n, fonts-dejavu-core")
# "Settings.ini" is the installation's own configuration: dpkg keeps an administrator's changes.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_LIST_DIR}/debian/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
if(WIN32)
  set(CPACK_GENERATOR NSIS)
elseif(APPLE)
  set(CPACK_GENERATOR DragNDrop)
else()
  set(CPACK_GENERATOR DEB)
endif()
include(CPack)
