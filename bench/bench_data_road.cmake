# Blocks of a 16-channel source through SendData to three measure links, against a plain copy; then the
# whole road from the simulated board through the analog-input panel into the oscilloscope.
add_executable(${name} ${src})
target_link_libraries(${name} PRIVATE qvhostcore acqpane scopepane)
