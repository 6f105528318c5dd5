# libvterm, the screen oracle of the terminal tests and benchmarks: its library and the
# folder of its header, as the one target vterm::vterm.
include_guard(GLOBAL)
find_library(VTERM_LIBRARY vterm REQUIRED)
find_path(VTERM_INCLUDE_DIR vterm.h REQUIRED)
add_library(vterm::vterm UNKNOWN IMPORTED GLOBAL)
set_target_properties(vterm::vterm PROPERTIES IMPORTED_LOCATION ${VTERM_LIBRARY}
                                              INTERFACE_INCLUDE_DIRECTORIES ${VTERM_INCLUDE_DIR})
