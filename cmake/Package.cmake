# The Debian package (scripts/package): one package with the bundles, the
# commands, the PPDs and the manual pages; dependencies from the shared
# libraries the binaries need.

set(CPACK_GENERATOR "DEB")
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL driver)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_PACKAGE_NAME "ondak-print-dialog")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Ondak")
set(CPACK_PACKAGE_CONTACT "Ondak driver team <driver@ondak.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Print-dialog extensions for Ondak colour multifunction printers")
set(CPACK_PACKAGE_DESCRIPTION
    "The printer-specific panes of the print dialog for Ondak office colour\nmultifunction printers, their host ondak-print-dialog, the ondak-type42\nfont converter and the printers' PPD files.")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "cups")
set(CPACK_DEBIAN_PACKAGE_DEPENDS "adduser")
# The address-book library, poppler, the font subsetter and gdk-pixbuf are
# opened at run time, so no link names them for the package's dependencies:
# their packages are named here.
foreach(runtime_lib ${ONDAK_EBOOK_CONTACTS_LIBRARY} ${ONDAK_POPPLER_GLIB_LIBRARY} ${ONDAK_HARFBUZZ_SUBSET_LIBRARY}
                    ${ONDAK_GDK_PIXBUF_LIBRARY})
  get_filename_component(lib_real ${runtime_lib} REALPATH)
  execute_process(COMMAND dpkg-query -S ${lib_real} OUTPUT_VARIABLE lib_owner ERROR_QUIET)
  if(lib_owner MATCHES "^([^:,]+)")
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CPACK_DEBIAN_PACKAGE_DEPENDS}, ${CMAKE_MATCH_1}")
  endif()
endforeach()

set(ONDAK_PACKAGE_SCRIPTS ${PROJECT_BINARY_DIR}/packaging)
foreach(script postinst postrm)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/${script}.in ${ONDAK_PACKAGE_SCRIPTS}/${script} @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endforeach()
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${ONDAK_PACKAGE_SCRIPTS}/postinst;${ONDAK_PACKAGE_SCRIPTS}/postrm")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
