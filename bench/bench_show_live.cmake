# The host program shown on an X server of the benchmark's own, beside a headless run of it; where the
# start button and the oscilloscope stand is asked of the same project loaded in the benchmark.
add_executable(${name} ${src})
target_link_libraries(${name} PRIVATE qvhostcore qv_xdriver)
add_dependencies(${name} qvhost swapsieve scopepane acqpane pushctl)
target_compile_definitions(${name} PRIVATE QV_HOST_PROGRAM="$<TARGET_FILE:qvhost>"
                           QV_PLUGIN_DIR="$<TARGET_FILE_DIR:scopepane>" QV_EXAMPLES="${CMAKE_SOURCE_DIR}/examples"
                           QV_MAIN_PROJECT="${CMAKE_SOURCE_DIR}/examples/main.qvx")
