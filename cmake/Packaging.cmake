# A Debian package of the command, its manual page and its bash completion. Made from a release
# build (cmake --workflow --preset package); the native build's would need its sanitizers.
set(CPACK_PACKAGE_NAME tessaline)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Varrowby")
set(CPACK_PACKAGE_CONTACT "Tessaline maintainers <maintainers@tessaline.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "lay out folder trees as hard links")
# Debian wraps nothing: each line of the long description fits 80 columns.
set(CPACK_PACKAGE_DESCRIPTION
    "Tessaline re-creates a folder tree, or spreads its files over numbered disk\nfolders of a chosen size (a CD, a DVD, a Blu-ray disc), without copying any\nfile data: every file it places is a hard link to its source. It also empties\nsuch a target again and verifies that a target is made of links.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# The libraries the program was linked with are found by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
