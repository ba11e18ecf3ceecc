# Draws long one-pixel poly-lines into an image through the platform's canvas.
add_executable(${name} ${src})
target_link_libraries(${name} PRIVATE platform)
