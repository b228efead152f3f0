// Fuzz target: the add-on run on an arbitrary WAD image, with an arbitrary KVELDAR.WAD
// beside it, then the report over both. The first byte picks the setting, the next two the
// length of the KVELDAR.WAD there (0: none), then its bytes, then the WAD. The WAD must keep
// its bytes; a run that failed must leave the add-on as it was; one that wrote must leave an
// add-on this program recognises as its own; no temporary file and no KVELDAR.BAK stay.
#include "episode/addon.h"
#include "episode/episode.h"
#include "fuzz_common.h"
#include "main/sequence.h"
#include "report/report.h"

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 3) {
        return 0;
    }
    static const char *const settings[] = {"-1", "0", "1", "2", "3", "4", "5", "6"};
    const size_t addon_size = static_cast<size_t>(data[1] | data[2] << 8);
    if (size - 3 < addon_size) {
        return 0;
    }
    const std::vector<uint8_t> old_addon(data + 3, data + 3 + addon_size);
    const std::vector<uint8_t> wad(data + 3 + addon_size, data + size);

    fuzz::fresh_platform();
    fake::files["doom1.wad"] = {wad, true};
    if (addon_size > 0) {
        fake::files["KVELDAR.WAD"].bytes = old_addon;
    }
    fake::keys = std::string(settings[data[0] % 8]) + "\rxy";
    const episode::Outcome outcome = sequence::run(nullptr, {true, nullptr, nullptr});
    fuzz::require(fake::open_handles() == 0, "a stream left open");
    fuzz::require(fake::files["doom1.wad"].bytes == wad, "the WAD changed");
    fuzz::require(fake::files.count("KVELDAR.$WD") == 0, "the temporary file stayed");
    fuzz::require(fake::files.count("KVELDAR.BAK") == 0, "a KVELDAR.BAK was written");
    if (!outcome.ok()) {
        fuzz::require(addon_size > 0 ? fake::files.count("KVELDAR.WAD") == 1 &&
                                           fake::files["KVELDAR.WAD"].bytes == old_addon
                                     : fake::files.count("KVELDAR.WAD") == 0,
                      "a failed run changed the add-on");
    } else if (fake::files.count("KVELDAR.WAD") != 0) {
        platform::Stream *stream = platform::open(episode::addon_name, platform::OpenMode::read);
        bool ours = false;
        fuzz::require(stream != nullptr && episode::read_addon(stream, &ours) && ours,
                      "the add-on written is not recognised as one");
        platform::close(stream);
    }

    static char text[report::text_capacity];
    const report::Request asked = {
        nullptr, report::Format::text, text, sizeof text, nullptr, nullptr, nullptr, true,
    };
    fuzz::require(report::run(asked).status != episode::Status::report_too_long,
                  "the report did not fit");
    fuzz::require(fake::open_handles() == 0, "the report left a stream open");
    return 0;
}
