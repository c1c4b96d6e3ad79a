# Every source folder is one static library whose sources are all the .cpp/.h files below it,
# so adding a file needs no edit of a CMakeLists.
set(STRATIVORE_WARNINGS -Wall -Wextra)

function(strativore_library name folder)
  file(GLOB_RECURSE _src CONFIGURE_DEPENDS
       "${folder}/*.cpp" "${folder}/*.h")
  add_library(${name} STATIC ${_src} "${PROJECT_SOURCE_DIR}/cmake/empty.cpp")
  set_target_properties(${name} PROPERTIES LINKER_LANGUAGE CXX)
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_compile_options(${name} PRIVATE ${STRATIVORE_WARNINGS})
  target_compile_definitions(${name} PUBLIC POINTERHOLDER_TRANSITION=4)
endfunction()
