# The layers, in one place: one library per folder of src/core, src/gui and src/app, linked only
# downwards. Each library compiles against an include tree of its own in the build folder that holds
# its folder alone (build/layers/<library>/core/bus -> src/core/bus); a user of the library gets that
# tree with it. So a file sees its own folder and those of the libraries it links, and an include of a
# folder above or beside it is not found: the build fails. Every header is also compiled alone in its
# library, so a header that no source of its own library includes is held to the same rule.
# Files named Win<Name> hold what exists on Windows only and are left out of any other build; of a pair
# <Name>Posix.cpp / <Name>Windows.cpp each build takes its own. Of a pair <Name>Glib.cpp / <Name>NoGlib.cpp,
# a build with VEMRO_HAVE_GLIB (Qt dispatching through GLib) takes the first, any other the second.
include_guard(GLOBAL)

# vemro_layer_files(<var> DIR <folder> [EXCLUDE <name>...])
# Sets <var> to the sources and headers of src/<folder> that this platform builds.
function(vemro_layer_files out)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "DIR" "EXCLUDE")
  file(GLOB dir_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${arg_DIR}/*.cpp ${PROJECT_SOURCE_DIR}/src/${arg_DIR}/*.h)
  set(files)
  foreach(file IN LISTS dir_files)
    get_filename_component(name ${file} NAME)
    if(name IN_LIST arg_EXCLUDE)
      continue()
    endif()
    if(name MATCHES "^Win[A-Z]" AND NOT WIN32)
      continue()
    endif()
    if((name MATCHES "Windows\\.cpp$" AND NOT WIN32) OR (name MATCHES "Posix\\.cpp$" AND WIN32))
      continue()
    endif()
    if(name MATCHES "NoGlib\\.cpp$")
      if(VEMRO_HAVE_GLIB)
        continue()
      endif()
    elseif(name MATCHES "Glib\\.cpp$" AND NOT VEMRO_HAVE_GLIB)
      continue()
    endif()
    list(APPEND files ${file})
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# vemro_layer(<target> DIR <folder> [LINKS <target>...] [EXCLUDE <name>...])
# The static library <target> of src/<folder>, over the libraries in LINKS.
function(vemro_layer target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "DIR" "LINKS;EXCLUDE")
  vemro_layer_files(files DIR ${arg_DIR} EXCLUDE ${arg_EXCLUDE})
  set(tree ${PROJECT_BINARY_DIR}/layers/${target})
  get_filename_component(parent ${tree}/${arg_DIR} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${arg_DIR} ${tree}/${arg_DIR} SYMBOLIC)

  add_library(${target} STATIC ${files})
  target_include_directories(${target} PUBLIC ${tree})
  target_link_libraries(${target} PUBLIC ${arg_LINKS})

  # Each header alone, as its library's users include it.
  set(checks)
  foreach(file IN LISTS files)
    if(file MATCHES "\\.h$")
      get_filename_component(name ${file} NAME_WE)
      set(check ${PROJECT_BINARY_DIR}/layers/checks/${target}/${name}.cpp)
      set(text "#include \"${arg_DIR}/${name}.h\"\n")
      if(EXISTS ${check})
        file(READ ${check} old)
      endif()
      if(NOT EXISTS ${check} OR NOT old STREQUAL text)
        file(WRITE ${check} "${text}")
      endif()
      list(APPEND checks ${check})
    endif()
  endforeach()
  if(checks)
    add_library(${target}_headers OBJECT ${checks})
    target_link_libraries(${target}_headers PRIVATE ${target})
    set_target_properties(${target}_headers PROPERTIES AUTOMOC OFF AUTORCC OFF AUTOUIC OFF)
  endif()
endfunction()
