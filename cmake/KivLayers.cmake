# The layers hold: scripts/check-layers.py reads the #include lines of every
# source file against the design's table of what each layer may include. It
# runs in every build, before the libraries compile (a wrong include stops the
# build), and again as the test check_layers. Files are found by globbing, so
# new files are checked without being listed.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
file(GLOB_RECURSE kiv_layer_inputs CONFIGURE_DEPENDS
     ${CMAKE_SOURCE_DIR}/src/*.h ${CMAKE_SOURCE_DIR}/src/*.cpp
     ${CMAKE_SOURCE_DIR}/tools/*.h ${CMAKE_SOURCE_DIR}/tools/*.cpp
     ${CMAKE_SOURCE_DIR}/tests/*.h ${CMAKE_SOURCE_DIR}/tests/*.cpp)
set(KIV_CHECK_LAYERS ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/check-layers.py ${CMAKE_SOURCE_DIR})
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/layers.stamp
  COMMAND ${KIV_CHECK_LAYERS} ${CMAKE_BINARY_DIR}/layers.stamp
  DEPENDS ${kiv_layer_inputs} ${CMAKE_SOURCE_DIR}/scripts/check-layers.py
  COMMENT "Checking the layers' includes")
add_custom_target(kiv_layers ALL DEPENDS ${CMAKE_BINARY_DIR}/layers.stamp)
