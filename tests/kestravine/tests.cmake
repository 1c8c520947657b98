# Kestravine: the SANE layer against SANE's "test" backend (a private
# configuration, never the machine's), the model and the windows over a
# scripted backend, the staged program as the main program starts it, the
# grabber bridge, and screenshots of both windows in both languages.
set(kestravine_fixtures kestravine/kestravinefixtures.cpp kestravine/kestravinefixtures.h)

qx_test(tst_kestravine_sane SOURCES kestravine/tst_kestravine_sane.cpp ${kestravine_fixtures}
  LIBS kestravine_scan)
qx_test(tst_kestravine_frames SOURCES kestravine/tst_kestravine_frames.cpp LIBS kestravine_sane)
qx_test(tst_kestravine_model SOURCES kestravine/tst_kestravine_model.cpp ${kestravine_fixtures}
  LIBS kestravine_scan)
qx_test(tst_kestravine_dialog SOURCES kestravine/tst_kestravine_dialog.cpp ${kestravine_fixtures}
  LIBS kestravine_scan)
qx_test(tst_kestravine_program SOURCES kestravine/tst_kestravine_program.cpp ${kestravine_fixtures}
  LIBS kestravine_scan DEPENDS Kestravine LhTWAINGrabber RESOURCE_LOCK kestravine_instance)
# The run command's SANE configuration comes from scripts/.
target_compile_definitions(tst_kestravine_program PRIVATE QX_SOURCE_DIR="${PROJECT_SOURCE_DIR}")

qx_test(tst_kestravine_shots SOURCES kestravine/tst_kestravine_shots.cpp ${kestravine_fixtures}
  LIBS kestravine_scan LABELS xvfb TIMEOUT 180)
set_target_properties(tst_kestravine_shots PROPERTIES
  CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_SOURCE_DIR}/widgets/run-under-xvfb.sh")
target_compile_definitions(tst_kestravine_shots PRIVATE
  QX_SHOT_DIR="${CMAKE_BINARY_DIR}/test-artifacts/kestravine")

qx_test(tst_kestravine_helper SOURCES kestravine/tst_kestravine_helper.cpp LIBS kestravine_scan)
