# Build helpers shared by every folder.

# Warnings (and sanitizer flags) for one target.
function(quivarel_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
  if(QUIVAREL_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

if(QUIVAREL_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(QUIVAREL_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT QUIVAREL_SANITIZE STREQUAL "")
  message(FATAL_ERROR "QUIVAREL_SANITIZE must be '', 'address' or 'thread'")
endif()

# The fuzz build instruments every library for libFuzzer's coverage
# feedback, so that the fuzzer sees the readers it drives; only the targets
# link the fuzzer itself (fuzz/).
if(QUIVAREL_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# moc for a target whose sources are globbed. The moc step re-runs only when
# a file it saw before changes, so in an existing build folder a header added
# to the folder (a new glob result) would never be moc'd. When the list of
# sources differs from the last configure, the step's stamp is removed so that
# it runs again.
function(quivarel_automoc target sources)
  set_target_properties(${target} PROPERTIES AUTOMOC ON)
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_sources.txt)
  string(REPLACE ";" "\n" content "${sources}")
  set(old "")
  if(EXISTS ${list_file})
    file(READ ${list_file} old)
  endif()
  if(NOT old STREQUAL content)
    file(WRITE ${list_file} "${content}")
    file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
  endif()
endfunction()

# One static library per source folder: every .cpp/.h below the folder.
#   quivarel_folder_library(<folder> [QT] [DEPS lib...])
# QT turns on moc for folders that define QObjects.
# The library is qv_<folder>; the repository root is on its include path, so
# headers are included as "folder/Header.h".
function(quivarel_folder_library folder)
  cmake_parse_arguments(ARG "QT" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  set(name qv_${folder})
  set(has_cpp FALSE)
  foreach(s IN LISTS sources)
    if(s MATCHES "\\.cpp$")
      set(has_cpp TRUE)
    endif()
  endforeach()
  if(has_cpp)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    quivarel_warnings(${name})
    if(ARG_QT)
      quivarel_automoc(${name} "${sources}")
    endif()
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# Unity build of one target (QUIVAREL_UNITY): its .cpp files are compiled
# QUIVAREL_UNITY_BATCH at a time, each batch one translation unit that
# includes them, so the headers they share are read and their inline code
# generated once per batch. A file with SKIP_UNITY_BUILD_INCLUSION set is
# compiled on its own.
function(quivarel_unity target)
  if(NOT QUIVAREL_UNITY)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${QUIVAREL_UNITY_BATCH})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # To gcc every file of a batch is an included one, and it warns of each
    # class there that derives from one in an anonymous namespace (a test's
    # fixture), which is right only for headers.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()
