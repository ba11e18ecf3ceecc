# The gauges of the signal kit on a headless form.
add_executable(${name} ${src})
target_link_libraries(${name} PRIVATE signalkit)
