// Fuzz target: the whole program on an arbitrary WAD image. The first byte picks the
// setting, the rest is the WAD. A second run with setting 0 must give the WAD back byte for
// byte, and a refused run must leave it untouched.
#include "fuzz_common.h"
#include "main/sequence.h"

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) {
        return 0;
    }
    static const char *const settings[] = {"-1", "0", "1", "2", "3", "4", "5", "6"};
    const std::vector<uint8_t> original(data + 1, data + size);

    fuzz::fresh_platform();
    fake::files["doom1.wad"].bytes = original;
    fake::keys = std::string(settings[data[0] % 8]) + "\rxy";
    const int first = sequence::exit_status(sequence::run());
    fuzz::require(fake::open_handles() == 0, "a stream left open");
    fuzz::require(first == sequence::exit_ok || first == sequence::exit_failed, "exit status");
    if (first != sequence::exit_ok) {
        fuzz::require(fake::files["doom1.wad"].bytes == original, "a refused run changed the WAD");
        return 0;
    }

    fake::keys = "0\rxy";
    fake::keys_read = 0;
    const int second = sequence::exit_status(sequence::run());
    fuzz::require(fake::open_handles() == 0, "a stream left open");
    fuzz::require(second == sequence::exit_ok, "setting 0 after a good run failed");
    fuzz::require(fake::files["doom1.wad"].bytes == original, "setting 0 did not restore the WAD");
    return 0;
}
