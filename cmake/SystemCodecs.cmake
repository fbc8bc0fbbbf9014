# Debian's JUCE ships without its bundled zlib, PNG, JPEG, FLAC and Ogg Vorbis sources: the modules are
# compiled against the system libraries instead (JUCE_INCLUDE_*_CODE=0), which are linked to the module
# targets' interfaces so that every target using those modules links them too.
find_package(PkgConfig REQUIRED)
pkg_check_modules(VORK_ZLIB REQUIRED IMPORTED_TARGET zlib)
pkg_check_modules(VORK_IMAGE_CODECS REQUIRED IMPORTED_TARGET libpng libjpeg)
pkg_check_modules(VORK_AUDIO_CODECS REQUIRED IMPORTED_TARGET flac vorbis vorbisfile vorbisenc ogg)

# MP3 is decoded by libmpg123 behind Vork's own audio format (source/io/Mpg123AudioFormat), not by the
# framework's decoder.
pkg_check_modules(VORK_MPG123 REQUIRED IMPORTED_TARGET libmpg123)

target_link_libraries(juce_core INTERFACE PkgConfig::VORK_ZLIB)
target_link_libraries(juce_graphics INTERFACE PkgConfig::VORK_IMAGE_CODECS)
target_link_libraries(juce_audio_formats INTERFACE PkgConfig::VORK_AUDIO_CODECS PkgConfig::VORK_MPG123)
