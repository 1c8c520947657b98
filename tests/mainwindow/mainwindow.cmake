# The first window and the main window, in process against the stand-in.
set(mainwindow_test_libs quorlix_mainwindow quorlix_filebrowser quorlix_filejobs quorlix_accounts quorlix_widgets quorlix_sync quorlix_library
  quorlix_core qxcore qxplatform)
find_package(OpenSSL REQUIRED)
qx_test(tst_initwidget SOURCES mainwindow/tst_initwidget.cpp mainwindow/mainwindowtest.h
  LIBS ${mainwindow_test_libs} OpenSSL::Crypto DEPENDS quorlix-localcloud TIMEOUT 400)
qx_test(tst_mainwindow SOURCES mainwindow/tst_mainwindow.cpp mainwindow/mainwindowtest.h
  LIBS ${mainwindow_test_libs} DEPENDS quorlix-localcloud TIMEOUT 300)
qx_test(tst_mainpanels SOURCES mainwindow/tst_mainpanels.cpp mainwindow/mainwindowtest.h
  LIBS ${mainwindow_test_libs} DEPENDS quorlix-localcloud TIMEOUT 300)
# Rounds run by the window against the stand-in; the engine's test support
# (rounddriver) gives the devices and the library views.
qx_test(tst_windowrounds SOURCES mainwindow/tst_windowrounds.cpp sync/rounddriver.cpp sync/rounddriver.h
  LIBS ${mainwindow_test_libs} quorlix_rounds DEPENDS quorlix-localcloud TIMEOUT 900)
qx_test(tst_titlewidget SOURCES mainwindow/tst_titlewidget.cpp mainwindow/mainwindowtest.h
  LIBS ${mainwindow_test_libs})
# The first window holds the WeChat page's browser engine, which runs without
# its sandbox and GPU here (root in CI).
set_property(TEST tst_initwidget APPEND PROPERTY ENVIRONMENT
  "QTWEBENGINE_CHROMIUM_FLAGS=--no-sandbox --disable-gpu" "QTWEBENGINE_DISABLE_SANDBOX=1")

# The staged program on a 1920x1080 Xvfb with real input events; its
# screenshots go to test-artifacts/mainwindow.
# It starts copies of the program, so it takes the lock the start-up tests
# hold: a copy of one would find the other's running.
qx_test(tst_stageddrive SOURCES mainwindow/tst_stageddrive.cpp mainwindow/mainwindowtest.h
  LIBS ${mainwindow_test_libs} DEPENDS Quorlix quorlix-localcloud LABELS xvfb TIMEOUT 400
  RESOURCE_LOCK quorlix_instance)
set_target_properties(tst_stageddrive PROPERTIES
  CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_SOURCE_DIR}/widgets/run-under-xvfb.sh")
target_compile_definitions(tst_stageddrive PRIVATE
  QX_SHOT_DIR="${CMAKE_BINARY_DIR}/test-artifacts/mainwindow")
