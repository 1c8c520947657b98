# Quorlix_AI: its chat client against the AI service stand-in, its launch
# line, and its window (in process, against the stand-in).
set(ai_fixture ai/aistandin.cpp ai/aistandin.h)
qx_test(tst_aiserviceclient SOURCES ai/tst_aiserviceclient.cpp ${ai_fixture}
  LIBS quorlix_ai_lib Qt5::Network DEPENDS quorlix-aiservice TIMEOUT 300)
qx_test(tst_aicommandline SOURCES ai/tst_aicommandline.cpp ${ai_fixture}
  LIBS quorlix_ai_lib Qt5::Network DEPENDS Quorlix_AI quorlix-aiservice)
qx_test(tst_aicontentview SOURCES ai/tst_aicontentview.cpp ai/aiwindowtest.h ${ai_fixture}
  LIBS quorlix_ai_lib Qt5::Network DEPENDS quorlix-aiservice TIMEOUT 300)
qx_test(tst_aianswerview SOURCES ai/tst_aianswerview.cpp LIBS quorlix_ai_lib)
qx_test(tst_aishots SOURCES ai/tst_aishots.cpp ai/aiwindowtest.h ${ai_fixture}
  LIBS quorlix_ai_lib Qt5::Network LABELS xvfb DEPENDS quorlix-aiservice TIMEOUT 300)
set_target_properties(tst_aishots PROPERTIES
  CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_SOURCE_DIR}/widgets/run-under-xvfb.sh")
target_compile_definitions(tst_aishots PRIVATE QX_SHOT_DIR="${CMAKE_BINARY_DIR}/test-artifacts/ai")
# The staged program under a window manager, driven with xdotool.
qx_test(tst_aistageddrive SOURCES ai/tst_aistageddrive.cpp ${ai_fixture}
  LIBS Qt5::Network LABELS xvfb DEPENDS Quorlix_AI quorlix-aiservice TIMEOUT 300)
set_target_properties(tst_aistageddrive PROPERTIES
  CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_SOURCE_DIR}/widgets/run-under-xvfb.sh")
set_property(TEST tst_aistageddrive APPEND PROPERTY ENVIRONMENT "QX_XVFB_WM=openbox")
target_compile_definitions(tst_aistageddrive PRIVATE QX_SHOT_DIR="${CMAKE_BINARY_DIR}/test-artifacts/ai")
