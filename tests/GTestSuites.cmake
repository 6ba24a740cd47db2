# Runs inside ctest (a TEST_INCLUDE_FILES script): registers a test program's GoogleTest cases as
# a few ctest tests, each one process running a share of the cases (GoogleTest's own sharding:
# GTEST_TOTAL_SHARDS and GTEST_SHARD_INDEX). A test process has a fixed cost of about a second
# (the loader, Qt, the sanitizers' set-up and the leak scan at exit), which one process per suite
# paid hundreds of times. A failing share names its failing cases in its output.
# With VELLUMOR_CTEST_SUITES set when ctest runs, each suite is a test of its own instead
# (`app.PageView`, `core.Tokenizer`), so `ctest -R` picks suites by name.
# The suite list is read from `--gtest_list_tests` and kept until the program is rebuilt.
# Set by the generated caller: exe, folder, cache, locale_suites, shards, locale_shards, timeout,
# and the ctest costs: cost (a share's) and locale_cost (a German share's).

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

# The German rerun: only suites that read or write numbers (see tests/CMakeLists.txt).
# Parameterised and typed suites ("Prefix/Suite", "Suite/0") go by their own name.
set(german)
foreach(suite IN LISTS suites)
  string(REPLACE "/" ";" parts "${suite}")
  foreach(part IN LISTS parts)
    # list(FIND), not if(IN_LIST): ctest reads this script with no policies set.
    list(FIND locale_suites "${part}" at)
    if(at GREATER -1)
      list(APPEND german "${suite}")
      break()
    endif()
  endforeach()
endforeach()

if(DEFINED ENV{VELLUMOR_CTEST_SUITES})
  foreach(suite IN LISTS suites)
    add_test("${folder}.${suite}" "${exe}" "--gtest_filter=${suite}.*")
    set_tests_properties("${folder}.${suite}" PROPERTIES ENVIRONMENT "LC_ALL=C.UTF-8" TIMEOUT ${timeout})
  endforeach()
  foreach(suite IN LISTS german)
    add_test("de.${folder}.${suite}" "${exe}" "--gtest_filter=${suite}.*")
    set_tests_properties("de.${folder}.${suite}" PROPERTIES ENVIRONMENT "LC_ALL=de_DE.UTF-8" TIMEOUT ${timeout})
  endforeach()
  return()
endif()

# Shares of one program: "app.3of8". Every share gets the same cost, so the long programs' shares
# start first on a fresh clone (ctest starts higher COST earlier and has no times of its own yet).
function(add_shares name filter count environment share_cost)
  math(EXPR last "${count} - 1")
  foreach(i RANGE 0 ${last})
    math(EXPR n "${i} + 1")
    set(test "${name}.${n}of${count}")
    add_test("${test}" "${exe}" ${filter})
    set_tests_properties("${test}" PROPERTIES TIMEOUT ${timeout} COST ${share_cost}
      ENVIRONMENT "${environment};GTEST_TOTAL_SHARDS=${count};GTEST_SHARD_INDEX=${i}")
  endforeach()
endfunction()

add_shares("${folder}" "" ${shards} "LC_ALL=C.UTF-8" ${cost})
if(german)
  string(REPLACE ";" ".*:" filter "${german}")
  add_shares("de.${folder}" "--gtest_filter=${filter}.*" ${locale_shards} "LC_ALL=de_DE.UTF-8" ${locale_cost})
endif()
