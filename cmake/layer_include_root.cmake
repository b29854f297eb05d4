# Each layer's library exports only its own folder: its include root is a folder of the build
# tree that holds one link, named for the layer, to the layer's source folder. A library sees
# the folders of the libraries it links and nothing else, so `#include "cmds/..."` written in a
# lower layer fails to compile instead of quietly reaching up.
function(qn_layer_include_root target)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
  set(root ${PROJECT_BINARY_DIR}/layer_roots/${folder})
  file(MAKE_DIRECTORY ${root})
  if(NOT IS_SYMLINK ${root}/${folder})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${folder} SYMBOLIC)
  endif()
  target_include_directories(${target} PUBLIC ${root})
endfunction()
