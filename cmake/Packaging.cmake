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
    # CPack writes these values into CPackConfig.cmake unescaped and reads them back, so each
    # backslash NSIS is to see is four here, and each double quote is escaped there too.
    set(CPACK_NSIS_INSTALLED_ICON_NAME "bin\\\\tarvolin-decoder.exe")
    set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
    # The installer puts the programs' folder on the PATH when asked, for tarvolin-decode.
    set(CPACK_NSIS_MODIFY_PATH ON)
    # A 64-bit installer for the 64-bit programs (it also runs under a Wine without 32-bit support).
    set(CPACK_NSIS_DEFINES "Target amd64-unicode")
    # .kss files open with the window: a file type of our own that .kss names, set by the installer
    # and removed by the uninstaller (.kss only while it still names ours).
    set(kss_type "TarvolinDecoder.kss")
    set(kss_classes "Software\\\\Classes")
    string(CONCAT CPACK_NSIS_EXTRA_INSTALL_COMMANDS
        "WriteRegStr SHCTX '${kss_classes}\\\\${kss_type}' '' 'Tarvolin KISS log'\n"
        "WriteRegStr SHCTX '${kss_classes}\\\\${kss_type}\\\\DefaultIcon' '' "
        "'$INSTDIR\\\\bin\\\\tarvolin-decoder.exe,0'\n"
        "WriteRegStr SHCTX '${kss_classes}\\\\${kss_type}\\\\shell\\\\open\\\\command' '' "
        "'\\\"$INSTDIR\\\\bin\\\\tarvolin-decoder.exe\\\" \\\"%1\\\"'\n"
        "WriteRegStr SHCTX '${kss_classes}\\\\.kss' '' '${kss_type}'\n"
        # SHCNE_ASSOCCHANGED: Explorer shows the new association at once.
        "System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'\n")
    string(CONCAT CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS
        "ReadRegStr $0 SHCTX '${kss_classes}\\\\.kss' ''\n"
        "StrCmp $0 '${kss_type}' 0 +2\n"
        "DeleteRegKey SHCTX '${kss_classes}\\\\.kss'\n"
        "DeleteRegKey SHCTX '${kss_classes}\\\\${kss_type}'\n"
        "System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'\n")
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
