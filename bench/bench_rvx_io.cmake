# Writes and reads an RVX file through the chart engine, against plain write and read.
add_executable(${name} ${src})
target_link_libraries(${name} PRIVATE plotmill)
