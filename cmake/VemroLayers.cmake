# The layering by file name, in one place. Under the core folders (src/base, bus, config, monitor,
# modules) every file is core, standard library only, except the windows: files named frm* belong to
# the gui layer. Files named Win<Name> (WinSerialPort.cpp) hold what exists on Windows only and are
# left out of any other build; of a concern's two platform files, <Name>Posix.cpp is built everywhere
# but on Windows and <Name>Windows.cpp on Windows alone.
include_guard(GLOBAL)

# vemro_layer_sources(CORE <var> [FORMS <var>] DIRS <folder>...)
# Sets <var> of CORE to the core sources (*.cpp) of the folders under src/, and <var> of FORMS to the
# windows' sources and headers (frm*.cpp, frm*.h) in them.
function(vemro_layer_sources)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "CORE;FORMS" "DIRS")
  set(core)
  set(forms)
  foreach(dir IN LISTS arg_DIRS)
    file(GLOB dir_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${dir}/*.cpp ${PROJECT_SOURCE_DIR}/src/${dir}/*.h)
    foreach(file IN LISTS dir_files)
      get_filename_component(name ${file} NAME)
      if(name MATCHES "^Win[A-Z]" AND NOT WIN32)
        continue()
      endif()
      if((name MATCHES "Posix\\.cpp$" AND WIN32) OR (name MATCHES "Windows\\.cpp$" AND NOT WIN32))
        continue()
      endif()
      if(name MATCHES "^frm")
        list(APPEND forms ${file})
      elseif(name MATCHES "\\.cpp$")
        list(APPEND core ${file})
      endif()
    endforeach()
  endforeach()
  set(${arg_CORE} ${core} PARENT_SCOPE)
  if(arg_FORMS)
    set(${arg_FORMS} ${forms} PARENT_SCOPE)
  endif()
endfunction()
