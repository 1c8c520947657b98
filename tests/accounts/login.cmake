# The account login page: its behaviour against the stand-in cloud with an
# in-memory credential store, and its screenshots on a 1920x1080 Xvfb.
set(login_test_libs quorlix_accounts quorlix_widgets quorlix_library quorlix_core qxcore qxplatform)
qx_test(tst_loginwidget SOURCES accounts/tst_loginwidget.cpp localcloud/cloudcalls.h
  LIBS ${login_test_libs} DEPENDS quorlix-localcloud TIMEOUT 400)

qx_test(tst_loginshots SOURCES accounts/tst_loginshots.cpp
  LIBS ${login_test_libs} LABELS xvfb TIMEOUT 180)
set_target_properties(tst_loginshots PROPERTIES
  CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_SOURCE_DIR}/widgets/run-under-xvfb.sh")
target_compile_definitions(tst_loginshots PRIVATE
  QX_SHOT_DIR="${CMAKE_BINARY_DIR}/test-artifacts/accounts")

# The keyring test also drives the login page against the real store.
target_link_libraries(tst_keyring PRIVATE ${login_test_libs})

# The first window's sign-in pages under a window manager (openbox) on a
# 1920x1080 Xvfb, clicked and typed into with real X input (xdotool), in this
# process and in a copy of the staged program.
qx_test(tst_loginclicks SOURCES accounts/tst_loginclicks.cpp mainwindow/mainwindowtest.h
  LIBS quorlix_mainwindow quorlix_filebrowser quorlix_filejobs ${login_test_libs} quorlix_sync
  DEPENDS Quorlix quorlix-localcloud LABELS xvfb TIMEOUT 600)
set_target_properties(tst_loginclicks PROPERTIES
  CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_SOURCE_DIR}/widgets/run-under-xvfb.sh")
set_property(TEST tst_loginclicks APPEND PROPERTY ENVIRONMENT
  "QX_XVFB_WM=openbox" "QTWEBENGINE_CHROMIUM_FLAGS=--no-sandbox --disable-gpu" "QTWEBENGINE_DISABLE_SANDBOX=1")
