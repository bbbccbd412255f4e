# The Debian package that `cpack` makes from the install rules (scripts/package
# builds it): vidlark and vidlark-cli under /usr, with what the desktop needs.
# Its dependencies are Debian's own: the libraries found by dpkg-shlibdeps,
# Qt's platform plugins and its Chinese translations, xdg-utils to open videos
# and folders, certificates for HTTPS, a font with Chinese glyphs, and
# libsecret, which QtKeychain loads to reach the desktop's keyring.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vidlark)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Vidlark下载助手 developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "save every video one Vidlark user has published")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Vidlark developers <developers@vidlark.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-qpa-plugins, qt6-translations-l10n, xdg-utils, ca-certificates, fonts-wqy-microhei | fonts-noto-cjk, libsecret-1-0")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Below the summary; CPack indents each line as the control file wants.
string(JOIN "\n" CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Vidlark下载助手 pages through the Vidlark short-video service's public"
  "share pages for one user and saves each video the user has published as an"
  "MP4 file. A second run fetches only what is new; files are written whole or"
  "not at all."
  "."
  "The package holds the window (vidlark) and a console runner (vidlark-cli)"
  "that does the same job without one.")
include(CPack)
