# Installed layout and the Debian package (make package).
include(GNUInstallDirs)

install(TARGETS corvel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Where the program looks for its dialog: ../lib/corvel beside bin/
# (app/module_search.h), whatever the prefix; the dialog finds its plot
# module beside itself.
install(TARGETS corvel-dialog RUNTIME DESTINATION lib/corvel)
install(TARGETS corvel-plot LIBRARY DESTINATION lib/corvel)
install(FILES ${PROJECT_SOURCE_DIR}/res/linux/corvel.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# The rendered sizes that the hicolor theme has folders for (it has none for
# 20 and 40, which only the window's own icon uses), and the SVG for the rest.
set(hicolor_sizes 16 22 24 32 36 48 64 72 96 128 192 256 512)
foreach(size ${CORVEL_ICON_SIZES})
  if(size IN_LIST hicolor_sizes)
    install(FILES ${CORVEL_ICON_DIR}/${size}.png RENAME corvel.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endif()
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/res/icons/corvel.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# udev reads rules from /usr/lib/udev/rules.d and finds a rule's PROGRAM
# without a path in /usr/lib/udev, whatever the prefix; under another prefix
# both land beside the rest and must be copied by hand.
install(FILES ${PROJECT_SOURCE_DIR}/res/linux/70-corvel-hidraw.rules
        DESTINATION lib/udev/rules.d)
install(TARGETS corvel-vendor-hid RUNTIME DESTINATION lib/udev)

# The manual page and the Debian changelog are installed compressed, as
# Debian keeps them; -n leaves the build's time out of the archive.
set(doc_out ${CMAKE_BINARY_DIR}/docs)
set(man_gz ${doc_out}/corvel.1.gz)
set(changelog_gz ${doc_out}/changelog.gz)
add_custom_command(
  OUTPUT ${man_gz} ${changelog_gz}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${doc_out}
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/docs/corvel.1
          ${PROJECT_SOURCE_DIR}/res/linux/debian/changelog ${doc_out}
  COMMAND gzip -9nf ${doc_out}/corvel.1 ${doc_out}/changelog
  DEPENDS ${PROJECT_SOURCE_DIR}/docs/corvel.1 ${PROJECT_SOURCE_DIR}/res/linux/debian/changelog
  COMMENT "Compressing the manual page and the changelog")
add_custom_target(corvel_docs ALL DEPENDS ${man_gz} ${changelog_gz})
install(FILES ${man_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# A native package: its changelog is changelog.gz, beside the copyright file.
install(FILES ${changelog_gz} ${PROJECT_SOURCE_DIR}/res/linux/debian/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME corvel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Corvel developers <dev@corvel.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "USB HID test tool: send output reports, watch input reports")
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
# The libraries the binary links come from dpkg-shlibdeps; what it loads or
# draws with at run time does not show there: Qt's platform plugins and the
# CJK font the dialogs are laid out with. The plot's library is named too, so
# the package says what it draws with even where shlibdeps is not run.
# libudev is opened by the device notifications, not linked.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-qpa-plugins, fonts-wqy-microhei, qt6-translations-l10n, libqcustomplot2.1-qt6, libudev1")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/res/linux/debian/postinst
                                      ${PROJECT_SOURCE_DIR}/res/linux/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
