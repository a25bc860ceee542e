// libFuzzer entry (built with TARVOLA_FUZZ, docs/fuzzing.md): each input is a script of frames for
// the six connections of server/frame_fuzz_harness.h. A broken check aborts, so libFuzzer keeps
// the input and reports it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "server/frame_fuzz_harness.h"

// TARVOLA_FUZZ_TRACE=1 prints what the service sent.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const tarvola::server::fuzzing::Options options = [] {
    tarvola::server::fuzzing::Options options;
    options.trace = std::getenv("TARVOLA_FUZZ_TRACE") != nullptr;
    return options;
  }();
  std::string failure =
      tarvola::server::fuzzing::runFrameScript(std::string_view(reinterpret_cast<const char*>(data), size), options);
  if (!failure.empty()) {
    std::fprintf(stderr, "frame fuzzer: %s\n", failure.c_str());
    std::abort();
  }
  return 0;
}
