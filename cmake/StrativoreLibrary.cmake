# Every source folder is one static library whose sources are the .cpp/.h files of that folder,
# plus those of the subfolders named after WITH, so adding a file needs no edit of a CMakeLists.
# A subfolder not named there is a library of its own, with its own CMakeLists.
set(STRATIVORE_WARNINGS -Wall -Wextra)

function(strativore_library name folder)
  cmake_parse_arguments(ARG "" "" "WITH" ${ARGN})
  set(_globs "${folder}/*.cpp" "${folder}/*.h")
  foreach(_sub IN LISTS ARG_WITH)
    list(APPEND _globs "${folder}/${_sub}/*.cpp" "${folder}/${_sub}/*.h")
  endforeach()
  file(GLOB _src CONFIGURE_DEPENDS ${_globs})
  add_library(${name} STATIC ${_src} "${PROJECT_SOURCE_DIR}/cmake/empty.cpp")
  set_target_properties(${name} PROPERTIES LINKER_LANGUAGE CXX)
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_compile_options(${name} PRIVATE ${STRATIVORE_WARNINGS})
endfunction()
