# Installed layout and the Debian package (make package).
include(GNUInstallDirs)

install(TARGETS corvel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/res/linux/corvel.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# udev reads rules from /usr/lib/udev/rules.d, whatever the prefix; under
# another prefix the rule lands beside the rest and must be copied by hand.
install(FILES ${PROJECT_SOURCE_DIR}/res/linux/70-corvel-hidraw.rules
        DESTINATION lib/udev/rules.d)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME corvel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Corvel developers <dev@corvel.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "USB HID test tool: send output reports, watch input reports")
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6widgets6 (>= 6.4), libqt6gui6 (>= 6.4), libqt6core6 (>= 6.4), qt6-qpa-plugins, fonts-wqy-microhei")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
