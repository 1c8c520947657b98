# The first window and the main window, in process against the stand-in.
set(mainwindow_test_libs quorlix_mainwindow quorlix_filebrowser quorlix_filejobs quorlix_accounts quorlix_widgets quorlix_sync quorlix_library
  quorlix_core qxcore qxplatform)
find_package(OpenSSL REQUIRED)
qx_test(tst_initwidget SOURCES mainwindow/tst_initwidget.cpp mainwindow/mainwindowtest.h mainwindow/upgradetest.h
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
# The toolkit's dialogs in each language on Xvfb; their pictures go to
# test-artifacts/translation.
qx_test(tst_translation SOURCES mainwindow/tst_translation.cpp mainwindow/mainwindowtest.h
  LIBS ${mainwindow_test_libs} LABELS xvfb)
set_target_properties(tst_translation PROPERTIES
  CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_SOURCE_DIR}/widgets/run-under-xvfb.sh")
target_compile_definitions(tst_translation PRIVATE
  QX_SHOT_DIR="${CMAKE_BINARY_DIR}/test-artifacts/translation")
# The first window holds the WeChat page's browser engine, which runs without
# its sandbox and GPU here (root in CI).
set_property(TEST tst_initwidget APPEND PROPERTY ENVIRONMENT
  "QTWEBENGINE_CHROMIUM_FLAGS=--no-sandbox --disable-gpu" "QTWEBENGINE_DISABLE_SANDBOX=1")

# The staged program on a 1920x1080 Xvfb with real input events; its
# screenshots go to test-artifacts/mainwindow.
qx_test(tst_stageddrive SOURCES mainwindow/tst_stageddrive.cpp mainwindow/mainwindowtest.h
  mainwindow/tooltestsupport.h LIBS ${mainwindow_test_libs}
  DEPENDS Quorlix quorlix-localcloud qx_tool_standin LABELS xvfb TIMEOUT 400)
set_target_properties(tst_stageddrive PROPERTIES
  CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_SOURCE_DIR}/widgets/run-under-xvfb.sh")
target_compile_definitions(tst_stageddrive PRIVATE
  QX_SHOT_DIR="${CMAKE_BINARY_DIR}/test-artifacts/mainwindow" QX_TOOL_STANDIN="$<TARGET_FILE:qx_tool_standin>")

# The main window closed through the X server while a Download out of the
# library, a move, a copy or an import runs.
qx_test(tst_closingwork SOURCES mainwindow/tst_closingwork.cpp filejobs/jobfixture.h
  LIBS ${mainwindow_test_libs} LABELS xvfb TIMEOUT 400)
set_target_properties(tst_closingwork PROPERTIES
  CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_SOURCE_DIR}/widgets/run-under-xvfb.sh")

# "Create from scanner" on the staged programs under openbox with xdotool:
# SANE's test device, the page in "My Scans", sent, and listed by a second
# client; screenshots go to test-artifacts/road.
qx_test(tst_scannerroad SOURCES mainwindow/tst_scannerroad.cpp mainwindow/mainwindowtest.h
  mainwindow/tooltestsupport.h LIBS ${mainwindow_test_libs} LABELS xvfb
  DEPENDS Quorlix Kestravine quorlix-localcloud qx_tool_standin TIMEOUT 600
  RESOURCE_LOCK kestravine_instance)
set_target_properties(tst_scannerroad PROPERTIES
  CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_SOURCE_DIR}/widgets/run-under-xvfb.sh")
set_property(TEST tst_scannerroad APPEND PROPERTY ENVIRONMENT "QX_XVFB_WM=openbox")
target_compile_definitions(tst_scannerroad PRIVATE
  QX_SHOT_DIR="${CMAKE_BINARY_DIR}/test-artifacts/road" QX_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
  QX_TOOL_STANDIN="$<TARGET_FILE:qx_tool_standin>")

# The account side of the folder panel against the stand-in; it signs out
# through the first window, which holds the WeChat page's browser engine.
qx_test(tst_accountpanel SOURCES mainwindow/tst_accountpanel.cpp mainwindow/mainwindowtest.h
  LIBS ${mainwindow_test_libs} DEPENDS quorlix-localcloud TIMEOUT 400)
set_property(TEST tst_accountpanel APPEND PROPERTY ENVIRONMENT
  "QTWEBENGINE_CHROMIUM_FLAGS=--no-sandbox --disable-gpu" "QTWEBENGINE_DISABLE_SANDBOX=1")
# The panel and its menu in both languages on a 1920x1080 Xvfb; the pictures
# go to test-artifacts/accountpanel.
qx_test(tst_accountpanelshots SOURCES mainwindow/tst_accountpanelshots.cpp mainwindow/mainwindowtest.h
  LIBS ${mainwindow_test_libs} DEPENDS quorlix-localcloud LABELS xvfb TIMEOUT 300)
set_target_properties(tst_accountpanelshots PROPERTIES
  CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_SOURCE_DIR}/widgets/run-under-xvfb.sh")
target_compile_definitions(tst_accountpanelshots PRIVATE
  QX_SHOT_DIR="${CMAKE_BINARY_DIR}/test-artifacts/accountpanel")

# The offline library merged into an account: offered in place of the first
# round, accepted, declined, killed half-way (offlinemergechild runs the copy
# job in a process of its own) and fed a database it cannot read.
add_executable(offlinemergechild mainwindow/offlinemergechild.cpp)
target_include_directories(offlinemergechild PRIVATE "${PROJECT_SOURCE_DIR}")
target_link_libraries(offlinemergechild PRIVATE ${mainwindow_test_libs})
set_target_properties(offlinemergechild PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
qx_test(tst_offlinemerge SOURCES mainwindow/tst_offlinemerge.cpp sync/rounddriver.cpp sync/rounddriver.h
  LIBS ${mainwindow_test_libs} DEPENDS quorlix-localcloud offlinemergechild TIMEOUT 600)
target_compile_definitions(tst_offlinemerge PRIVATE MERGE_CHILD="$<TARGET_FILE:offlinemergechild>")
# Its dialogs as the merge fills them, and the box about a damaged library,
# on a 1920x1080 Xvfb under openbox (no window manager's frame may show on
# them); the pictures go to test-artifacts/mainwindow.
qx_test(tst_offlinemergeshots SOURCES mainwindow/tst_offlinemergeshots.cpp
  LIBS ${mainwindow_test_libs} LABELS xvfb TIMEOUT 180)
set_target_properties(tst_offlinemergeshots PROPERTIES
  CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_SOURCE_DIR}/widgets/run-under-xvfb.sh")
set_property(TEST tst_offlinemergeshots APPEND PROPERTY ENVIRONMENT "QX_XVFB_WM=openbox")
target_compile_definitions(tst_offlinemergeshots PRIVATE
  QX_SHOT_DIR="${CMAKE_BINARY_DIR}/test-artifacts/mainwindow")

# The update window against the stand-in's update service.
qx_test(tst_upgradewidget SOURCES mainwindow/tst_upgradewidget.cpp mainwindow/mainwindowtest.h mainwindow/upgradetest.h
  LIBS ${mainwindow_test_libs} OpenSSL::Crypto DEPENDS quorlix-localcloud TIMEOUT 400)
# Its card in both languages on a 1920x1080 Xvfb; the screen grabs go to
# test-artifacts/mainwindow.
qx_test(tst_upgradeshots SOURCES mainwindow/tst_upgradeshots.cpp mainwindow/mainwindowtest.h mainwindow/upgradetest.h
  LIBS ${mainwindow_test_libs} OpenSSL::Crypto DEPENDS quorlix-localcloud LABELS xvfb TIMEOUT 300)
set_target_properties(tst_upgradeshots PROPERTIES
  CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_SOURCE_DIR}/widgets/run-under-xvfb.sh")
target_compile_definitions(tst_upgradeshots PRIVATE
  QX_SHOT_DIR="${CMAKE_BINARY_DIR}/test-artifacts/mainwindow")

# A 2,000-file library pushed by another device, browsed after signing in
# through the login page, on a 1920x1080 Xvfb with real input events.
qx_test(tst_browselibrary SOURCES mainwindow/tst_browselibrary.cpp mainwindow/mainwindowtest.h
  LIBS ${mainwindow_test_libs} DEPENDS quorlix-localcloud LABELS xvfb TIMEOUT 600)
set_target_properties(tst_browselibrary PROPERTIES
  CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_SOURCE_DIR}/widgets/run-under-xvfb.sh")
set_property(TEST tst_browselibrary APPEND PROPERTY ENVIRONMENT
  "QTWEBENGINE_CHROMIUM_FLAGS=--no-sandbox --disable-gpu" "QTWEBENGINE_DISABLE_SANDBOX=1")
