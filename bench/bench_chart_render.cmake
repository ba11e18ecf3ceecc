# Draws through the chart engine's surface onto a canvas that only counts points.
add_executable(${name} ${src})
target_link_libraries(${name} PRIVATE plotmill)
