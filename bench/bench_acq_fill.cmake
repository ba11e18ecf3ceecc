# The simulated board's generator on its own, against a plain copy of the same buffer.
add_executable(${name} ${src})
target_link_libraries(${name} PRIVATE acqdrv)
