# Shared by both toolchain files: the posix-thread MinGW-w64 compilers (GoogleTest needs std::mutex).
set(CMAKE_C_COMPILER   ${QUARN_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUARN_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER  ${QUARN_TRIPLE}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${QUARN_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(QUARN_MANIFEST_ARCH ${QUARN_MANIFEST_ARCH} CACHE STRING "processorArchitecture named in the manifests")
