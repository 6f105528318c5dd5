# The pseudo-terminal sessions of the terminal tests and benchmarks: a program on the
# slave side of a terminal of its own, libvterm as the screen it draws on.
include_guard(GLOBAL)
include(vterm)
add_library(chase_pty_session STATIC ${PROJECT_SOURCE_DIR}/tests/support/pty_session.cpp
                                     ${PROJECT_SOURCE_DIR}/tests/support/pty_shell.cpp)
target_include_directories(chase_pty_session PUBLIC ${PROJECT_SOURCE_DIR})
# forkpty: in libutil on the BSDs and older C libraries, in the C library elsewhere.
find_library(UTIL_LIBRARY util)
target_link_libraries(chase_pty_session PUBLIC chase_backend vterm::vterm
                      $<$<BOOL:${UTIL_LIBRARY}>:${UTIL_LIBRARY}>)
# The program a session runs unless told otherwise (run_chase): this build's game.
target_compile_definitions(chase_pty_session PRIVATE CHASE_BINARY="$<TARGET_FILE:chase>")
add_dependencies(chase_pty_session chase)
