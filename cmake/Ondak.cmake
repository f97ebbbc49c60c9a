# ondak_library(NAME [SHARED] DEPS ...): one library per folder, built from
# every .cpp/.c in the folder, public include root at the repository top.
function(ondak_library name)
  cmake_parse_arguments(ARG "SHARED" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  if(ARG_SHARED)
    add_library(${name} SHARED ${srcs})
  else()
    add_library(${name} STATIC ${srcs})
  endif()
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# ondak_test(NAME DEPS ... [FILTER EXPR]): one GoogleTest executable from
# every test_*.cpp in the folder; each test case registers with CTest (only
# those EXPR selects, as --gtest_filter takes it, when FILTER is given).
function(ondak_test name)
  cmake_parse_arguments(ARG "" "FILTER" "DEPS;LABELS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/test_*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} ondak_test_support GTest::gmock GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    ONDAK_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    ONDAK_BINARY_DIR="${PROJECT_BINARY_DIR}"
    ONDAK_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data")
  include(GoogleTest)
  set(filter)
  if(ARG_FILTER)
    set(filter TEST_FILTER "${ARG_FILTER}")
  endif()
  if(ARG_LABELS)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 ${filter} PROPERTIES LABELS "${ARG_LABELS}")
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 ${filter} PROPERTIES LABELS unit)
  endif()
endfunction()

# Scripts address controls and items by key, so each runs unchanged in every
# language the bundles ship. These ones check what English shows (list rows,
# summaries, field texts, names of the built-in watermarks) or what an
# en_US locale formats (decimal points, inches by default, the web links'
# language), so they run in English only.
set(ONDAK_ENGLISH_ONLY_SCRIPTS
  controls.limits_through_host panels.advanced.about_and_links
  panels.booklet_watermark.builtin_watermark panels.booklet_watermark.edit_watermark
  panels.booklet_watermark.inserts_disable_booklet panels.booklet_watermark.watermark_kept_unshown
  panels.paper_output.paper panels.paper_output.saved_job
  panels.special_pages.covers_edit panels.special_pages.covers_edit_same panels.special_pages.covers_inserter
  panels.special_pages.covers_keep_source panels.special_pages.exceptions_add panels.special_pages.inserts_add
  panels.special_pages.inserts_edit panels.special_pages.list_booklet panels.special_pages.list_damaged
  panels.special_pages.list_order panels.special_pages.list_overlap panels.special_pages.whole_job
  dialogs.cover_inserter dialogs.custom_size_from_menu dialogs.letters_in_custom_size
  panels.advanced.summary settings.booklet_covers
  watermark.editor_modes watermark.editor_new_text watermark.editor_picture watermark.editor_units
  panels.paper_output.finisher_menu_walk panels.special_pages.covers_printed_leaves_inserter
  panels.special_pages.covers_tray_then_colour panels.special_pages.inserts_custom_size_beyond_limits
  panels.special_pages.inserts_move_lasting panels.special_pages.inserts_quantity_refused)
# The language every script test runs in first, whatever the caller's, and
# the others (ctest -L l10n).
set(ONDAK_SCRIPT_LOCALES "en=en_US.UTF-8" "fr=fr_FR.UTF-8" "de=de_DE.UTF-8" "ja=ja_JP.UTF-8")

# ondak_script_tests(): one CTest test per scripts/*.script of the folder,
# each run through the host by tests/run_script_test.sh; in English, and in
# French, German and Japanese too (script.LANG.FOLDER.NAME) unless the script
# is listed above.
function(ondak_script_tests)
  file(GLOB scripts CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/scripts/*.script)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "." folder "${folder}")
  foreach(script ${scripts})
    get_filename_component(name ${script} NAME_WE)
    add_test(NAME script.${folder}.${name}
      COMMAND sh ${PROJECT_SOURCE_DIR}/tests/run_script_test.sh $<TARGET_FILE:ondak-print-dialog>
              ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/bundles ${PROJECT_BINARY_DIR}/tests/plugin/bundles ${script})
    foreach(pair ${ONDAK_SCRIPT_LOCALES})
      string(REPLACE "=" ";" pair "${pair}")
      list(GET pair 0 lang)
      list(GET pair 1 locale)
      if(lang STREQUAL "en")
        set(test script.${folder}.${name})
        set(labels "unit;script")
      elseif("${folder}.${name}" IN_LIST ONDAK_ENGLISH_ONLY_SCRIPTS)
        continue()
      else()
        set(test script.${lang}.${folder}.${name})
        set(labels "unit;script;l10n")
        add_test(NAME ${test}
          COMMAND sh ${PROJECT_SOURCE_DIR}/tests/run_script_test.sh $<TARGET_FILE:ondak-print-dialog>
                  ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/bundles ${PROJECT_BINARY_DIR}/tests/plugin/bundles ${script})
      endif()
      set_tests_properties(${test} PROPERTIES LABELS "${labels}"
        ENVIRONMENT "LC_ALL=;LC_MESSAGES=;LC_NUMERIC=;LANGUAGE=;LANG=${locale}")
    endforeach()
  endforeach()
endfunction()
