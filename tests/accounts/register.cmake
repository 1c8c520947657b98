# The registration page and the bind dialog: against the stand-in on the
# offscreen platform, and their screenshots on a 1920x1080 Xvfb display
# (kept in test-artifacts/accounts of the build tree).
set(register_test_libs quorlix_accounts quorlix_widgets quorlix_library quorlix_core qxcore qxplatform)
qx_test(tst_registerwidget SOURCES accounts/tst_registerwidget.cpp accounts/accountpagetest.h
  LIBS ${register_test_libs} quorlix_sync Qt5::Network DEPENDS quorlix-localcloud)
qx_test(tst_bindwidget SOURCES accounts/tst_bindwidget.cpp accounts/accountpagetest.h
  LIBS ${register_test_libs})
qx_test(tst_registershots SOURCES accounts/tst_registershots.cpp accounts/accountpagetest.h
  LIBS ${register_test_libs} LABELS xvfb TIMEOUT 180)
set_target_properties(tst_registershots PROPERTIES
  CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_SOURCE_DIR}/widgets/run-under-xvfb.sh")
target_compile_definitions(tst_registershots PRIVATE
  QX_SHOT_DIR="${CMAKE_BINARY_DIR}/test-artifacts/accounts")
