# The packages of both programs: on Linux the Debian package (scripts/package), whose runtime
# dependencies dpkg-shlibdeps computes from the built programs (and one it cannot see); on
# Windows an installer (NSIS) and a portable zip of the deployed folder.
set(CPACK_PACKAGE_NAME "tarvolin-decoder")
set(CPACK_PACKAGE_VENDOR "QR5TV")
set(CPACK_PACKAGE_CONTACT "QR5TV <qr5tv@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Decoder of the Tarvolin satellite's whole-orbit telemetry")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Reads KISS logs, frame files and HEX files of frames received from the Tarvolin small "
    "satellite, decodes its whole-orbit-data frames into one table, shows and charts it, and "
    "writes CSV, a fixed-column report, hex frame lines for upload and JSON Lines.")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://qr5tv.example.org/")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_STRIP_FILES ON)

if(WIN32)
    set(CPACK_GENERATOR "NSIS;ZIP")
    set(CPACK_PACKAGE_INSTALL_DIRECTORY "Tarvolin Telemetry Decoder")
    set(CPACK_PACKAGE_EXECUTABLES "tarvolin-decoder" "Tarvolin Telemetry Decoder")
    set(CPACK_NSIS_DISPLAY_NAME "Tarvolin Telemetry Decoder")
    set(CPACK_NSIS_PACKAGE_NAME "Tarvolin Telemetry Decoder")
    set(CPACK_NSIS_URL_INFO_ABOUT "${CPACK_PACKAGE_HOMEPAGE_URL}")
    set(CPACK_NSIS_INSTALLED_ICON_NAME "bin\\tarvolin-decoder.exe")
    set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
    # The installer puts the programs' folder on the PATH when asked, for tarvolin-decode.
    set(CPACK_NSIS_MODIFY_PATH ON)
    # A 64-bit installer for the 64-bit programs (it also runs under a Wine without 32-bit support).
    set(CPACK_NSIS_DEFINES "Target amd64-unicode")
    include(CPack)
    return()
endif()

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "hamradio")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(TARVOLIN_KEYCHAIN)
    # QtKeychain reaches the Secret Service through libsecret, which it loads at run time, so
    # dpkg-shlibdeps does not see it (libqt6keychain1 itself it finds).
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsecret-1-0")
endif()
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}\n ${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_GENERATOR "DEB")
include(CPack)
