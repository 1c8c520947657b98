# The WeChat and Google sign-in pages. The WeChat page's flows run against
# the stand-in without the browser engine; one test runs the real web view
# on Xvfb (the engine runs without its sandbox and GPU there, as root in CI
# needs) and keeps pictures of both pages in test-artifacts/accounts.
set(wechat_test_libs quorlix_accounts quorlix_widgets quorlix_sync quorlix_library quorlix_core qxcore qxplatform)
qx_test(tst_wechatwidget SOURCES accounts/tst_wechatwidget.cpp accounts/wechattestutil.h
  LIBS ${wechat_test_libs} DEPENDS quorlix-localcloud TIMEOUT 600)
qx_test(tst_googlewidget SOURCES accounts/tst_googlewidget.cpp accounts/wechattestutil.h
  LIBS ${wechat_test_libs})
qx_test(tst_wechatweb SOURCES accounts/tst_wechatweb.cpp accounts/wechattestutil.h
  LIBS ${wechat_test_libs} Qt5::WebEngineWidgets DEPENDS quorlix-localcloud quorlix_wechatweb LABELS xvfb TIMEOUT 600)
set_target_properties(tst_wechatweb PROPERTIES
  CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_SOURCE_DIR}/widgets/run-under-xvfb.sh")
target_compile_definitions(tst_wechatweb PRIVATE QX_SHOT_DIR="${CMAKE_BINARY_DIR}/test-artifacts/accounts")
set_property(TEST tst_wechatweb APPEND PROPERTY ENVIRONMENT
  "QTWEBENGINE_CHROMIUM_FLAGS=--no-sandbox --disable-gpu" "QTWEBENGINE_DISABLE_SANDBOX=1")
