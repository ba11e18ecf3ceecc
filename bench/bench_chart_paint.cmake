# The chart control on a headless form: links the chart engine and the platform's controls.
add_executable(${name} ${src})
target_link_libraries(${name} PRIVATE plotmill)
