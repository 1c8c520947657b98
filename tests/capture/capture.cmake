# The document camera and printing. The frames are drawn by syntheticpage.cpp
# (a sheet at known corners); the camera is a fake behind CameraBackend.
set(capture_test_libs quorlix_capture qxcore qxplatform)
set(capture_frames capture/syntheticpage.cpp capture/syntheticpage.h)

qx_test(tst_pagedetection SOURCES capture/tst_pagedetection.cpp ${capture_frames}
  LIBS ${capture_test_libs})
