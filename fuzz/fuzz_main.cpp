// libFuzzer driver: the target is chosen at build time (FUZZ_TARGET).
#include <cstddef>
#include <cstdint>

#include "fuzz_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    RunFuzzEntry(FUZZ_TARGET, data, size);
    return 0;
}
