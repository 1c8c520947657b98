# The file pane's commands (tst_panecommands) and its move, copy and
# recycle-bin jobs (tst_panejobs) in the running main window of a stand-in
# account, with real input on a 1920x1080 Xvfb; every change followed by a
# round and a second device.
foreach(pane_test tst_panecommands tst_panejobs)
  qx_test(${pane_test} SOURCES mainwindow/${pane_test}.cpp mainwindow/panewindow.h mainwindow/mainwindowtest.h
    sync/rounddriver.cpp sync/rounddriver.h filebrowser/panedriver.h filejobs/jobfixture.h support/foldertree.h
    LIBS quorlix_mainwindow quorlix_filebrowser quorlix_filejobs quorlix_accounts quorlix_widgets quorlix_sync
    quorlix_library quorlix_core qxcore qxplatform Qt5::Network DEPENDS quorlix-localcloud LABELS xvfb TIMEOUT 900)
  set_target_properties(${pane_test} PROPERTIES
    CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_SOURCE_DIR}/widgets/run-under-xvfb.sh")
  target_compile_definitions(${pane_test} PRIVATE QX_SHOT_DIR="${CMAKE_BINARY_DIR}/test-artifacts/mainwindow")
endforeach()

# The signed-in window on a 1280x800, a 1366x768, a 1680x1050 (laid out at
# full scale) and a 1920x1080 Xvfb: it keeps within the screen in every view and both languages. One program, a
# run per screen, each with a home of its own; the 1366 run's screenshots go
# to test-artifacts/narrow.
qx_test(tst_narrowscreen SOURCES mainwindow/tst_narrowscreen.cpp mainwindow/panewindow.h mainwindow/mainwindowtest.h
  sync/rounddriver.cpp sync/rounddriver.h filebrowser/panedriver.h filejobs/jobfixture.h support/foldertree.h
  LIBS quorlix_mainwindow quorlix_filebrowser quorlix_filejobs quorlix_accounts quorlix_widgets quorlix_sync
  quorlix_library quorlix_core qxcore qxplatform Qt5::Network DEPENDS quorlix-localcloud LABELS xvfb TIMEOUT 600)
set_target_properties(tst_narrowscreen PROPERTIES
  CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_SOURCE_DIR}/widgets/run-under-xvfb.sh")
target_compile_definitions(tst_narrowscreen PRIVATE QX_SHOT_DIR="${CMAKE_BINARY_DIR}/test-artifacts/narrow")
get_test_property(tst_narrowscreen ENVIRONMENT narrow_env)
get_test_property(tst_narrowscreen TIMEOUT narrow_timeout)
foreach(screen 1280x800 1366x768 1680x1050)
  set(run tst_narrowscreen_${screen})
  string(REPLACE "testhome/tst_narrowscreen" "testhome/${run}" run_env "${narrow_env}")
  add_test(NAME ${run} COMMAND tst_narrowscreen)
  set_tests_properties(${run} PROPERTIES TIMEOUT ${narrow_timeout} LABELS xvfb FIXTURES_REQUIRED qx_testhome
    ENVIRONMENT "${run_env};QX_XVFB_SCREEN=${screen}x24"
    SKIP_REGULAR_EXPRESSION "SKIP   : [A-Za-z0-9_:]+::initTestCase\\(\\)")
endforeach()

# The pane's keyboard and mouse cases once more under a window manager
# (openbox): windows framed, activated and focused as on a user's desktop.
get_test_property(tst_panecommands ENVIRONMENT panecommands_env)
string(REPLACE "testhome/tst_panecommands" "testhome/tst_panecommands_openbox" panecommands_wm_env
  "${panecommands_env}")
add_test(NAME tst_panecommands_openbox COMMAND tst_panecommands renameByKeyboard keysReachTheList modeButtons
  searchFollowsTheLibrary editMenus deletedTitle selectAllAfterReload)
set_tests_properties(tst_panecommands_openbox PROPERTIES TIMEOUT 900 LABELS xvfb FIXTURES_REQUIRED qx_testhome
  ENVIRONMENT "${panecommands_wm_env};QX_XVFB_WM=openbox"
  SKIP_REGULAR_EXPRESSION "SKIP   : [A-Za-z0-9_:]+::initTestCase\\(\\)")

# Prompts and notices of the signed-in window under openbox, read from the X
# server's stacking order: each stays above the window it opens over.
qx_test(tst_stacking SOURCES mainwindow/tst_stacking.cpp mainwindow/panewindow.h mainwindow/mainwindowtest.h
  sync/rounddriver.cpp sync/rounddriver.h filebrowser/panedriver.h filejobs/jobfixture.h support/foldertree.h
  LIBS quorlix_mainwindow quorlix_filebrowser quorlix_filejobs quorlix_accounts quorlix_widgets quorlix_sync
  quorlix_library quorlix_core qxcore qxplatform Qt5::Network DEPENDS quorlix-localcloud LABELS xvfb TIMEOUT 900)
set_target_properties(tst_stacking PROPERTIES
  CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_SOURCE_DIR}/widgets/run-under-xvfb.sh")
set_property(TEST tst_stacking APPEND PROPERTY ENVIRONMENT "QX_XVFB_WM=openbox")
