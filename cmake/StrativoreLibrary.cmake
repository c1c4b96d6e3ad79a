# Every source folder is one static library whose sources are the .cpp/.h files of that folder,
# plus those of the subfolders named after WITH, so adding a file needs no edit of a CMakeLists.
# A subfolder not named there is a library of its own, with its own CMakeLists. EXCEPT names
# files of the folder that are not the library's (a program's main.cpp).
set(STRATIVORE_WARNINGS -Wall -Wextra -Wshadow -Wnon-virtual-dtor)

function(strativore_library name folder)
  cmake_parse_arguments(ARG "" "" "WITH;EXCEPT" ${ARGN})
  set(_globs "${folder}/*.cpp" "${folder}/*.h")
  foreach(_sub IN LISTS ARG_WITH)
    list(APPEND _globs "${folder}/${_sub}/*.cpp" "${folder}/${_sub}/*.h")
  endforeach()
  file(GLOB _src CONFIGURE_DEPENDS ${_globs})
  foreach(_file IN LISTS ARG_EXCEPT)
    list(REMOVE_ITEM _src "${folder}/${_file}")
  endforeach()
  add_library(${name} STATIC ${_src})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_compile_options(${name} PRIVATE ${STRATIVORE_WARNINGS})
endfunction()
