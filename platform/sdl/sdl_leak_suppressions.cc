// Leak-checker suppressions for test programs that use the SDL back-end under AddressSanitizer.
// fontconfig keeps its parsed configuration for the life of the process, and SDL's video
// drivers load graphics libraries that allocate once and are unloaded before exit; neither is
// a leak of ours. Link the object library tarvola_sdl_leak_suppressions into such a test.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n"
         "leak:libSDL2-2.0.so\n"
         "leak:__pthread_once_slow\n";
}

// Those libraries are built without frame pointers: only the slow unwinder sees far enough up
// their stacks for the suppressions above to match.
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }
