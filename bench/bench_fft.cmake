# The FFT benchmark compares our real FFT with FFTW, which only this program links.
pkg_check_modules(FFTW3F REQUIRED IMPORTED_TARGET fftw3f)
add_executable(${name} ${src})
target_link_libraries(${name} PRIVATE signalkit PkgConfig::FFTW3F)
