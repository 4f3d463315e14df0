// The patient-file loader on any file, and what it read saved and read again.
#include "FuzzSupport.h"
#include "store/DateTime.h"
#include "store/Errors.h"
#include "store/IniFile.h"
#include "store/Patient.h"

#include <QFile>

#include <cstdint>

using namespace glucalog;
using glucalog::fuzz::sameLimit;
using glucalog::fuzz::writeFile;

namespace {

// Meal times are saved in their long form, so a time compares as a time.
bool sameTimes(const TimeRecord &a, const TimeRecord &b)
{
    for (int slot = 0; slot < TimeRecord::SlotCount; ++slot) {
        const auto ta = a.timeOfDay(slot);
        if (ta ? ta != b.timeOfDay(slot) : a.text(slot) != b.text(slot))
            return false;
    }
    return true;
}

// The file keeps the day of birth.
bool sameRecord(const UserRecord &a, const UserRecord &b)
{
    return a.id == b.id && a.name == b.name && std::floor(a.birth) == std::floor(b.birth)
           && a.gender == b.gender && a.model == b.model && a.comment == b.comment
           && sameLimit(a.upperTarget, b.upperTarget) && sameLimit(a.lowerTarget, b.lowerTarget)
           && sameLimit(a.hyperLimit, b.hyperLimit) && sameLimit(a.hypoLimit, b.hypoLimit)
           && sameTimes(a.workingTimes, b.workingTimes) && sameTimes(a.notWorkingTimes, b.notWorkingTimes)
           && a.workingDays == b.workingDays;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString path = fuzz::scratchFolder() + QStringLiteral("/read.Inf");
    const QString savedPath = fuzz::scratchFolder() + QStringLiteral("/saved.Inf");
    writeFile(path, fuzz::bytesOf(data, size));
    QFile::remove(savedPath);

    UserRecord read;
    try {
        FUZZ_CHECK(readPatient(read, path, false));
    } catch (const GlucalogError &) {
        FUZZ_CHECK(IniFile(path).unreadable()); // no text: refused, and nothing else is
        return 0;
    }
    // Whatever the file says, the limits are ones a meter can show, in their order.
    FUZZ_CHECK(plausibleLimits({read.hypoLimit, read.lowerTarget, read.upperTarget, read.hyperLimit}));
    // What was read can be saved, and reads back the same.
    FUZZ_CHECK(writePatient(read, savedPath, false));
    UserRecord back;
    FUZZ_CHECK(readPatient(back, savedPath, false));
    FUZZ_CHECK(sameRecord(back, read));

    // Through mmol/L and back, limits of sane size keep their mg/dL.
    UserRecord mmol;
    FUZZ_CHECK(readPatient(mmol, savedPath, true));
    FUZZ_CHECK(writePatient(mmol, savedPath, true));
    UserRecord again;
    FUZZ_CHECK(readPatient(again, savedPath, false));
    for (const auto &[before, after] : {std::pair{back.upperTarget, again.upperTarget},
                                        std::pair{back.lowerTarget, again.lowerTarget},
                                        std::pair{back.hyperLimit, again.hyperLimit},
                                        std::pair{back.hypoLimit, again.hypoLimit}}) {
        if (std::fabs(before) <= 100000)
            FUZZ_CHECK(before == after);
    }
    return 0;
}
