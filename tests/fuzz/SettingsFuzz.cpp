// The settings loader on any settings file and default patient file; what it
// read is saved and read again.
//
// Input: byte n, then the settings file: the first n/256 of the rest; the
// default patient file is what follows.
#include "FuzzSupport.h"
#include "store/Errors.h"
#include "store/IniFile.h"
#include "store/PasswordVault.h"
#include "store/Paths.h"
#include "store/Settings.h"
#include "support/MemorySecrets.h"


#include <cstdint>

using namespace glucalog;
using glucalog::fuzz::sameLimit;
using glucalog::fuzz::writeFile;

namespace {

// NaN limits compare as equal; everything else as it stands.
bool sameSettings(SettingManager a, SettingManager b)
{
    for (auto [x, y] : {std::pair{&a.hypoLimit, &b.hypoLimit}, std::pair{&a.hyperLimit, &b.hyperLimit},
                        std::pair{&a.upperTarget, &b.upperTarget}, std::pair{&a.lowerTarget, &b.lowerTarget}}) {
        if (!sameLimit(*x, *y))
            return false;
        *x = *y = 0;
    }
    return a == b;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const AppPaths paths{fuzz::scratchFolder(), AppPaths::mainProgramName()};
    const size_t settingsSize = (size - 1) * data[0] / 256;
    writeFile(paths.settingsFile(), fuzz::bytesOf(data + 1, settingsSize));
    writeFile(paths.defaultPatientFile(), fuzz::bytesOf(data + 1 + settingsSize, size - 1 - settingsSize));

    MemorySecrets secrets;
    PasswordVault vault(secrets);
    SettingManager read;
    readSettings(read, paths, vault);
    // A file that is no text cannot be read: the save refuses to replace it.
    if (!read.fileError.isEmpty() || IniFile(paths.defaultPatientFile()).unreadable()) {
        bool refused = false;
        try {
            writeSettings(read, paths, vault);
        } catch (const GlucalogError &) {
            refused = true;
        }
        FUZZ_CHECK(refused);
        return 0;
    }
    // What was read can be saved, and reads back the same.
    writeSettings(read, paths, vault);
    SettingManager back;
    readSettings(back, paths, vault);
    FUZZ_CHECK(sameSettings(back, read));
    return 0;
}
