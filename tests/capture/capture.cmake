# The document camera and printing. The frames are drawn by syntheticpage.cpp
# (a sheet at known corners); the camera is a fake behind CameraBackend.
set(capture_test_libs quorlix_capture qxcore qxplatform)
set(capture_frames capture/syntheticpage.cpp capture/syntheticpage.h)

qx_test(tst_pagedetection SOURCES capture/tst_pagedetection.cpp ${capture_frames}
  LIBS ${capture_test_libs})

qx_test(tst_camerawidget SOURCES capture/tst_camerawidget.cpp capture/fakecamera.cpp capture/fakecamera.h
  ${capture_frames} LIBS ${capture_test_libs})

# Printing runs the staged conversion program, or the fake companion where it
# must hang; poppler (through papyrant_pdf) reads the printed PDF back.
qx_test(tst_print SOURCES capture/tst_print.cpp capture/pdfprintdialog.h
  LIBS ${capture_test_libs} papyrant_pdf DEPENDS Papyrant qx_fake_companion TIMEOUT 600)
target_compile_definitions(tst_print PRIVATE QX_FAKE_COMPANION="$<TARGET_FILE:qx_fake_companion>")

# Screenshots of the camera window on a 1920x1080 Xvfb.
qx_test(tst_camerashots SOURCES capture/tst_camerashots.cpp capture/fakecamera.cpp capture/fakecamera.h
  capture/stagedlook.h ${capture_frames} LIBS ${capture_test_libs} LABELS xvfb TIMEOUT 180)
set_target_properties(tst_camerashots PROPERTIES
  CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_SOURCE_DIR}/widgets/run-under-xvfb.sh")
target_compile_definitions(tst_camerashots PRIVATE QX_SHOT_DIR="${CMAKE_BINARY_DIR}/test-artifacts/capture")

# Screenshots of what printing tells the user when it leaves something out,
# under a window manager so that the box's title shows.
qx_test(tst_printshots SOURCES capture/tst_printshots.cpp capture/pdfprintdialog.h capture/stagedlook.h
  LIBS ${capture_test_libs} LABELS xvfb DEPENDS qx_fake_companion TIMEOUT 300)
set_property(TEST tst_printshots APPEND PROPERTY ENVIRONMENT "QX_XVFB_WM=openbox")
set_target_properties(tst_printshots PROPERTIES
  CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_SOURCE_DIR}/widgets/run-under-xvfb.sh")
target_compile_definitions(tst_printshots PRIVATE QX_SHOT_DIR="${CMAKE_BINARY_DIR}/test-artifacts/capture"
  QX_FAKE_COMPANION="$<TARGET_FILE:qx_fake_companion>")

# The module as the program loads it, and the program without what it brings.
qx_test(tst_capturemodule SOURCES capture/tst_capturemodule.cpp
  LIBS quorlix_captureload qxcore qxplatform Qt5::Widgets DEPENDS quorlix_capture_module Quorlix)
