// Fuzz target: the report and the map pictures on an arbitrary WAD and KVELDAR.BAK. The
// first two bytes (little-endian) give the backup's length, the backup follows, the rest is
// the WAD. The report must only read: both files keep their bytes, no stream stays open.
#include "fuzz_common.h"
#include "report/report.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2) {
        return 0;
    }
    size_t backup_size = data[0] | (data[1] << 8);
    backup_size = backup_size < size - 2 ? backup_size : size - 2;
    const std::vector<uint8_t> backup(data + 2, data + 2 + backup_size);
    const std::vector<uint8_t> wad(data + 2 + backup_size, data + size);

    fuzz::fresh_platform();
    fake::files["doom1.wad"].bytes = wad;
    if (!backup.empty()) {
        fake::files["KVELDAR.BAK"].bytes = backup;
    }
    // Both writers, each through the whole flow with every picture drawn.
    static char text[report::text_capacity];
    for (const report::Format format : {report::Format::text, report::Format::json}) {
        const report::Request asked = {
            nullptr,     format,  text,
            sizeof text, nullptr, [](int16_t, const char *, void *) { return true; },
            nullptr,     false,
        };
        fuzz::require(report::run(asked).status != episode::Status::report_too_long,
                      "the report did not fit");
        fuzz::require(fake::open_handles() == 0, "a stream left open");
    }
    fuzz::require(fake::files["doom1.wad"].bytes == wad, "the report changed the WAD");
    fuzz::require(backup.empty() ? fake::files.count("KVELDAR.BAK") == 0
                                 : fake::files["KVELDAR.BAK"].bytes == backup,
                  "the report changed the backup");
    return 0;
}
