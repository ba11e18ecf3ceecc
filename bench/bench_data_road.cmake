# Blocks of a 16-channel source through SendData to three measure links, against a plain copy.
add_executable(${name} ${src})
target_link_libraries(${name} PRIVATE framekit)
