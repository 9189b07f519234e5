# The Debian package of both programs (scripts/package): runtime dependencies are computed from
# the built programs by dpkg-shlibdeps, not typed here.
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
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "hamradio")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}\n ${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_GENERATOR "DEB")
include(CPack)
