/* Loaded in place of one of FFmpeg's libraries by the movie library tests: the four version
   functions, all giving fake_movie_library_version (set by the test), and nothing else. */
unsigned fake_movie_library_version = 0;

unsigned avutil_version(void) { return fake_movie_library_version; }
unsigned avformat_version(void) { return fake_movie_library_version; }
unsigned avcodec_version(void) { return fake_movie_library_version; }
unsigned swscale_version(void) { return fake_movie_library_version; }
