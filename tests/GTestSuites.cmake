# Runs inside ctest (a TEST_INCLUDE_FILES script): registers one test per GoogleTest suite of a
# test program, so a suite's cases share one process (a Qt test process takes over a second to
# start). The suite list is read from `--gtest_list_tests` and kept until the program is rebuilt.
# Set by the generated caller: exe, folder, cache, locale_suites, heavy_suites, timeout.

if(NOT EXISTS "${exe}")
  # Not built: one test that fails and says so, instead of silently running nothing.
  add_test("${folder}.NOT_BUILT" "${exe}")
  return()
endif()

if(NOT EXISTS "${cache}" OR "${exe}" IS_NEWER_THAN "${cache}")
  execute_process(COMMAND "${exe}" --gtest_list_tests
    OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE status TIMEOUT 120)
  if(NOT status EQUAL 0)
    add_test("${folder}.LIST_TESTS_FAILED" "${exe}" --gtest_list_tests)
    return()
  endif()
  string(REPLACE ";" "\\;" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(suites)
  foreach(line IN LISTS lines)
    # Suite lines start in the first column ("Suite." or "Prefix/Suite/0.  # TypeParam = ...").
    if(line MATCHES "^([^ #][^ ]*)\\.")
      set(suite "${CMAKE_MATCH_1}")
      # A suite named DISABLED_ never runs unless asked for; its cases stay disabled.
      if(NOT suite MATCHES "(^|/)DISABLED_")
        list(APPEND suites "${suite}")
      endif()
    endif()
  endforeach()
  file(WRITE "${cache}" "set(suites \"${suites}\")\n")
endif()
include("${cache}")

foreach(suite IN LISTS suites)
  set(cost 1)
  foreach(pattern IN LISTS heavy_suites)
    if(suite MATCHES "${pattern}")
      set(cost 100)
    endif()
  endforeach()
  add_test("${folder}.${suite}" "${exe}" "--gtest_filter=${suite}.*")
  set_tests_properties("${folder}.${suite}" PROPERTIES
    ENVIRONMENT "LC_ALL=C.UTF-8" TIMEOUT ${timeout} COST ${cost})
  # The German rerun: only suites that read or write numbers (see tests/CMakeLists.txt).
  # Parameterised and typed suites ("Prefix/Suite", "Suite/0") go by their own name.
  string(REPLACE "/" ";" parts "${suite}")
  set(in_locale_list FALSE)
  foreach(part IN LISTS parts)
    # list(FIND), not if(IN_LIST): ctest reads this script with no policies set.
    list(FIND locale_suites "${part}" at)
    if(at GREATER -1)
      set(in_locale_list TRUE)
    endif()
  endforeach()
  if(in_locale_list)
    add_test("de.${folder}.${suite}" "${exe}" "--gtest_filter=${suite}.*")
    set_tests_properties("de.${folder}.${suite}" PROPERTIES
      ENVIRONMENT "LC_ALL=de_DE.UTF-8" TIMEOUT ${timeout} COST ${cost})
  endif()
endforeach()
