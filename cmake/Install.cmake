# Installation as a printer driver: the bundles where the host and the shell
# look for them, the commands, the example printers where CUPS's model listing
# finds them, manual pages, and the machine-wide support folder.

include(GNUInstallDirs)

set(ONDAK_SUPPORT_GROUP "lpadmin" CACHE STRING "Group that owns the shared support folder")
set(ONDAK_PPD_DIR "/usr/share/ppd/ondak" CACHE PATH "Where CUPS's model listing finds the printers' PPDs")

# The platform's shared libraries live in a private folder; the commands and
# the bundles find them relative to themselves (so a staged root works as the
# real one), with the configured folder as the fallback.
# (ONDAK_PRIVATE_LIB_DIR is set at the top, the host needs it.)
foreach(lib ondak_plist ondak_bundle ondak_system ondak_printing ondak_graphics ondak_toolkit)
  if(TARGET ${lib})
    get_target_property(kind ${lib} TYPE)
    if(kind STREQUAL "SHARED_LIBRARY")
      set_target_properties(${lib} PROPERTIES INSTALL_RPATH "$ORIGIN;${ONDAK_PRIVATE_LIB_DIR}")
      install(TARGETS ${lib} LIBRARY DESTINATION ${ONDAK_PRIVATE_LIB_DIR} COMPONENT driver)
    endif()
  endif()
endforeach()

foreach(bundle OndakFeatures OndakAccounting)
  if(TARGET ${bundle})
    set(linux_dir ${ONDAK_PLUGIN_DIR}/${bundle}.plugin/Contents/Linux)
    file(RELATIVE_PATH rel ${linux_dir} ${ONDAK_PRIVATE_LIB_DIR})
    set_target_properties(${bundle} PROPERTIES INSTALL_RPATH "$ORIGIN/${rel};${ONDAK_PRIVATE_LIB_DIR}")
    install(DIRECTORY ${ONDAK_BUNDLE_DIR}/${bundle}.plugin
            DESTINATION ${ONDAK_PLUGIN_DIR}
            USE_SOURCE_PERMISSIONS
            COMPONENT driver
            PATTERN "Linux" EXCLUDE)
    install(TARGETS ${bundle} LIBRARY DESTINATION ${linux_dir} COMPONENT driver)
  endif()
endforeach()

# The window presenter, opened by the host only when it shows a window.
if(TARGET ondak_gtk_module)
  set_target_properties(ondak_gtk_module PROPERTIES INSTALL_RPATH "$ORIGIN;${ONDAK_PRIVATE_LIB_DIR}")
  install(TARGETS ondak_gtk_module LIBRARY DESTINATION ${ONDAK_PRIVATE_LIB_DIR} COMPONENT driver)
endif()

foreach(command ondak-print-dialog ondak-type42 ondak-watermark ondak-fax-cover)
  if(TARGET ${command})
    file(RELATIVE_PATH rel ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR} ${ONDAK_PRIVATE_LIB_DIR})
    set_target_properties(${command} PROPERTIES INSTALL_RPATH "$ORIGIN/${rel};${ONDAK_PRIVATE_LIB_DIR}")
    install(TARGETS ${command} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT driver)
  endif()
endforeach()

# The printing stage: a filter of CUPS's, where cupsd looks for the filters
# the PPDs name (*cupsFilter2).
set(ONDAK_CUPS_FILTER_DIR "/usr/lib/cups/filter" CACHE PATH "Where cupsd finds the filters PPDs name")
if(TARGET ondak-stage)
  file(RELATIVE_PATH rel ${ONDAK_CUPS_FILTER_DIR} ${ONDAK_PRIVATE_LIB_DIR})
  set_target_properties(ondak-stage PROPERTIES INSTALL_RPATH "$ORIGIN/${rel};${ONDAK_PRIVATE_LIB_DIR}")
  install(TARGETS ondak-stage RUNTIME DESTINATION ${ONDAK_CUPS_FILTER_DIR} COMPONENT driver)
endif()

# The maker's printers only; the other maker's PPD is a test fixture.
file(GLOB ondak_ppds CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/examples/ppd/ondak-*.ppd)
install(FILES ${ondak_ppds} DESTINATION ${ONDAK_PPD_DIR} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
        COMPONENT driver)
install(FILES ${PROJECT_SOURCE_DIR}/examples/tickets/example.plist ${PROJECT_SOURCE_DIR}/examples/scripts/main.script
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/ondak-print-dialog/examples COMPONENT driver)

# Manual pages: roff sources, compressed as Debian keeps them.
file(GLOB man_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/doc/man/*.1)
set(man_outputs "")
foreach(page ${man_sources})
  get_filename_component(name ${page} NAME)
  set(out ${PROJECT_BINARY_DIR}/man/${name}.gz)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
    COMMAND gzip -9n -c ${page} > ${out}
    DEPENDS ${page}
    COMMENT "Compressing manual page ${name}")
  list(APPEND man_outputs ${out})
endforeach()
add_custom_target(ondak_man_pages ALL DEPENDS ${man_outputs})
install(FILES ${man_outputs} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT driver)

# The shared folder every printing user writes (not in the package, whose
# postinst makes it, so that removing the package never takes users' files): group-writable and
# set-group-ID, never world-writable. The group is set where it can be (as
# root, with the group present); the package's postinst sets it otherwise.
set(ONDAK_SHARED_FOLDER "${ONDAK_SUPPORT_DIR}/Ondak")
install(DIRECTORY DESTINATION "${ONDAK_SUPPORT_DIR}"
        DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE
        COMPONENT support)
install(DIRECTORY DESTINATION "${ONDAK_SHARED_FOLDER}"
        DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_WRITE GROUP_EXECUTE
                              WORLD_READ WORLD_EXECUTE SETGID
        COMPONENT support)
install(CODE "
  set(folder \"\$ENV{DESTDIR}${ONDAK_SHARED_FOLDER}\")
  execute_process(COMMAND chmod 2775 \"\${folder}\")
  execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
  execute_process(COMMAND getent group ${ONDAK_SUPPORT_GROUP} RESULT_VARIABLE no_group OUTPUT_QUIET)
  if(uid STREQUAL \"0\" AND no_group EQUAL 0)
    execute_process(COMMAND chgrp ${ONDAK_SUPPORT_GROUP} \"\${folder}\")
  endif()
" COMPONENT support)
