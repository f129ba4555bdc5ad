# A Debian package of the command and its manual page, made from the native build:
#   cpack -G DEB --config build/native/CPackConfig.cmake
set(CPACK_PACKAGE_NAME tessaline)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Varrowby")
set(CPACK_PACKAGE_CONTACT "Tessaline maintainers <maintainers@tessaline.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "lay out folder trees as hard links: copy, split onto disks, clean, verify")
set(CPACK_PACKAGE_DESCRIPTION
    "tessaline re-creates a folder tree, or spreads its files over numbered disk folders of a\nchosen size, without copying any file data: every file it places is a hard link to its\nsource. It also empties such a target again and verifies that a target is made of links.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# The libraries the program was linked with (the native build's sanitizers included) are found
# by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
