# Virtual channels on a 16-channel block against computing the same channels in a plain loop.
add_executable(${name} ${src})
target_link_libraries(${name} PRIVATE framekit)
