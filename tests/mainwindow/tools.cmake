# Tool launching, the tools page and the tool strip in the main window. The
# tool programs the suite does not ship (or that would need a device) are
# played by qx_tool_standin; Quorlix_AI and the image translation host are
# the staged ones.
add_executable(qx_tool_standin fakes/toolstandin.cpp)
set_target_properties(qx_tool_standin PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
set(tools_test_libs quorlix_tools ${mainwindow_test_libs})
# Printing runs in the test's own copy of the capture code, behind the
# dialog seam, with the fake companion as a conversion program that hangs.
qx_test(tst_toollaunch SOURCES mainwindow/tst_toollaunch.cpp mainwindow/mainwindowtest.h mainwindow/tooltestsupport.h
  capture/pdfprintdialog.h
  LIBS ${tools_test_libs} quorlix_capture
  DEPENDS qx_tool_standin qx_fake_companion Quorlix_AI quorlix_image_translation TIMEOUT 400)
target_compile_definitions(tst_toollaunch PRIVATE QX_TOOL_STANDIN="$<TARGET_FILE:qx_tool_standin>"
  QX_FAKE_COMPANION="$<TARGET_FILE:qx_fake_companion>")
# The page and the strip at one pixel per reference pixel (1920x1080 Xvfb).
qx_test(tst_toolswidgets SOURCES mainwindow/tst_toolswidgets.cpp mainwindow/mainwindowtest.h mainwindow/tooltestsupport.h
  LIBS ${tools_test_libs} LABELS xvfb TIMEOUT 300)
set_target_properties(tst_toolswidgets PROPERTIES
  CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_SOURCE_DIR}/widgets/run-under-xvfb.sh")
target_compile_definitions(tst_toolswidgets PRIVATE QX_TOOL_STANDIN="$<TARGET_FILE:qx_tool_standin>")
qx_test(tst_toolshots SOURCES mainwindow/tst_toolshots.cpp mainwindow/mainwindowtest.h mainwindow/tooltestsupport.h
  LIBS ${tools_test_libs} LABELS xvfb TIMEOUT 300)
set_target_properties(tst_toolshots PROPERTIES
  CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_SOURCE_DIR}/widgets/run-under-xvfb.sh")
target_compile_definitions(tst_toolshots PRIVATE QX_TOOL_STANDIN="$<TARGET_FILE:qx_tool_standin>"
  QX_SHOT_DIR="${CMAKE_BINARY_DIR}/test-artifacts/tools")

# The suite's companions started from the main window on a 1920x1080 Xvfb,
# acted on with xdotool: the translation host shows the chosen pictures,
# Quorlix_AI streams the AI stand-in's answers about library files.
qx_test(tst_toolcompanions SOURCES mainwindow/tst_toolcompanions.cpp mainwindow/mainwindowtest.h
  mainwindow/tooltestsupport.h ai/aistandin.cpp ai/aistandin.h
  LIBS ${tools_test_libs} Qt5::Network LABELS xvfb
  DEPENDS Quorlix_AI quorlix_image_translation quorlix-aiservice TIMEOUT 400)
set_target_properties(tst_toolcompanions PROPERTIES
  CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_SOURCE_DIR}/widgets/run-under-xvfb.sh")
target_compile_definitions(tst_toolcompanions PRIVATE QX_TOOL_STANDIN="$<TARGET_FILE:qx_tool_standin>"
  QX_SHOT_DIR="${CMAKE_BINARY_DIR}/test-artifacts/tools")
