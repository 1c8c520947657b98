# Included by tests/CMakeLists.txt. filejobchild runs one job in a process
# of its own, so that tst_filejobs can kill it at a chosen point (a test
# helper, not part of the stage).
add_executable(filejobchild filejobs/filejobchild.cpp)
target_include_directories(filejobchild PRIVATE "${PROJECT_SOURCE_DIR}")
target_link_libraries(filejobchild PRIVATE quorlix_filejobs quorlix_library ${core_libs})
set_target_properties(filejobchild PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")

qx_test(tst_filejobs SOURCES filejobs/tst_filejobs.cpp filejobs/jobfixture.h
  LIBS quorlix_filejobs quorlix_library ${core_libs} DEPENDS filejobchild)
target_compile_definitions(tst_filejobs PRIVATE FILEJOB_CHILD="$<TARGET_FILE:filejobchild>")

# Each job followed by a round against the stand-in and a second device.
qx_test(tst_filejobs_sync SOURCES filejobs/tst_filejobs_sync.cpp filejobs/jobfixture.h
  sync/rounddriver.cpp sync/rounddriver.h
  LIBS quorlix_filejobs quorlix_rounds quorlix_sync quorlix_library ${core_libs} DEPENDS quorlix-localcloud TIMEOUT 400)
