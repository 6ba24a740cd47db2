# Unity builds: the files of one folder compile in batches, one compiler run a batch, so the Qt,
# standard and project headers are parsed once a batch instead of once a file (most of the
# sanitizer build's time went into parsing them again).
#
# The batch files are written here rather than by CMake's own UNITY_BUILD, whose batch files
# include the sources by absolute path: these include them by a path relative to the top folder,
# so a batch file reads the same in every clone and worktree and ccache (with CCACHE_BASEDIR)
# shares its objects between them.
#
# Files of a batch share their file-scope names: keep file-local helpers of one folder apart by
# name. A file with compile definitions of its own, or marked SKIP_UNITY_BUILD_INCLUSION,
# compiles alone; files with the same compile options batch together under those options.
option(VELLUMOR_UNITY "Compile the files of each folder in batches (unity build; on in sanitizer builds)" ${VELLUMOR_SANITIZE})
set(VELLUMOR_UNITY_BATCH 8 CACHE STRING "Files of one folder compiled together in a unity build")
# The test programs compile without optimisation, so parsing the headers is about half a batch's
# time: one batch of 16 window tests took 30 % less processor time than two of 8. Larger batches
# need the file-local helpers of a test folder apart by name across as many files.
set(VELLUMOR_UNITY_PROGRAM_BATCH 16 CACHE STRING "Files of one test folder compiled together in a unity build")

function(vellumor_unity target)
  if(NOT VELLUMOR_UNITY)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(target_dir ${target} SOURCE_DIR)
  get_target_property(type ${target} TYPE)
  set(batch_size ${VELLUMOR_UNITY_BATCH})
  if(type STREQUAL "EXECUTABLE")
    set(batch_size ${VELLUMOR_UNITY_PROGRAM_BATCH})
  endif()
  set(keys)
  foreach(src IN LISTS sources)
    if(NOT src MATCHES "\\.cpp$")
      continue()
    endif()
    get_filename_component(path ${src} ABSOLUTE BASE_DIR ${target_dir})
    get_source_file_property(skip ${path} SKIP_UNITY_BUILD_INCLUSION)
    get_source_file_property(definitions ${path} COMPILE_DEFINITIONS)
    if(skip OR definitions)
      continue()
    endif()
    get_source_file_property(options ${path} COMPILE_OPTIONS)
    if(NOT options)
      set(options "")
    endif()
    get_filename_component(dir ${path} DIRECTORY)
    file(RELATIVE_PATH dir ${CMAKE_SOURCE_DIR} ${dir})
    string(MAKE_C_IDENTIFIER "${dir}_${options}" key)
    if(NOT DEFINED files_${key})
      list(APPEND keys ${key})
      set(options_${key} "${options}")
    endif()
    list(APPEND files_${key} ${path})
  endforeach()

  set(unity_dir ${CMAKE_CURRENT_BINARY_DIR}/unity/${target})
  set(batches)
  foreach(key IN LISTS keys)
    list(LENGTH files_${key} count)
    if(count LESS 2)
      continue()
    endif()
    list(SORT files_${key})
    set(index 0)
    set(batch 0)
    set(content "")
    foreach(path IN LISTS files_${key})
      file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${path})
      string(APPEND content "#include \"${rel}\"\n")
      set_source_files_properties(${path} TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
      math(EXPR index "${index} + 1")
      math(EXPR filled "${index} % ${batch_size}")
      if(filled EQUAL 0 OR index EQUAL count)
        set(batch_file ${unity_dir}/${key}_${batch}.cpp)
        # Written only when it changes, so an unchanged batch is not compiled again.
        file(CONFIGURE OUTPUT ${batch_file} CONTENT "${content}" @ONLY)
        if(options_${key})
          set_source_files_properties(${batch_file} TARGET_DIRECTORY ${target} PROPERTIES
                                      COMPILE_OPTIONS "${options_${key}}")
        endif()
        # The batch names its files from the top folder.
        set_source_files_properties(${batch_file} TARGET_DIRECTORY ${target} PROPERTIES
                                    INCLUDE_DIRECTORIES ${CMAKE_SOURCE_DIR})
        list(APPEND batches ${batch_file})
        math(EXPR batch "${batch} + 1")
        set(content "")
      endif()
    endforeach()
  endforeach()
  target_sources(${target} PRIVATE ${batches})
endfunction()
