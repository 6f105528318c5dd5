# The layers see each other only through what they link. No target has the repository
# root on its include path: each layer library gets an include folder of its own in the
# build tree, holding a link to its source folder and nothing else, and passes it on to
# what links it. So "console/console_screen.h" resolves wherever the console layer is
# linked, and an include of a layer that is not linked (an upward include) fails to
# compile.

# chase_layer_headers(target folder [TOP_ONLY] [HEADERS h...]): shows `folder` of the source tree as
# "folder/..." to the target's own sources and to everything that links the target.
# TOP_ONLY shows the folder's own headers without its subfolders: the platform
# interface without the backends that live beneath it. HEADERS shows only the headers
# named: the console model without the test console beside it.
function(chase_layer_headers target folder)
  cmake_parse_arguments(PARSE_ARGV 2 arg "TOP_ONLY" "" "HEADERS")
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  set(source ${PROJECT_SOURCE_DIR}/${folder})
  if(arg_TOP_ONLY OR arg_HEADERS)
    file(MAKE_DIRECTORY ${root}/${folder})
    if(arg_HEADERS)
      set(headers ${arg_HEADERS})
    else()
      file(GLOB headers RELATIVE ${source} ${source}/*.h)
    endif()
    foreach(header ${headers})
      file(CREATE_LINK ${source}/${header} ${root}/${folder}/${header} SYMBOLIC)
    endforeach()
  else()
    get_filename_component(parent ${root}/${folder} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${source} ${root}/${folder} SYMBOLIC)
  endif()
  target_include_directories(${target} PUBLIC ${root})
endfunction()
