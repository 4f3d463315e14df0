/*
 * Turns the work of a meter session into lines of text that a test can compare as one list. One
 * Recorder can stand in as both the session's port and its host, so frames written and effects
 * asked for append to the same log in the order they happen. The hooks let a test act from inside
 * a call, and take() cuts the log into steps.
 */
#pragma once

#include "MeterTestSupport.h"
#include "meter/MeterSession.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace glucalog::test {

// Port writes and host effects land in one log, so their order is checked too.
struct Recorder : MeterPort, MeterSessionHost
{
    std::vector<std::string> log;
    std::function<void(const MeterHeader &)> onMatch;
    std::function<void()> onEndOfDownload;
    // Sees every frame the session writes, before it is logged.
    std::function<void(const QByteArray &)> onWrite;

    // The hook runs before the line is added, so whatever it logs comes ahead of this write. In
    // matchPatient and endOfDownload the line comes first and the hook second.
    void write(const QByteArray &f) override
    {
        if (onWrite)
            onWrite(f);
        log.push_back("write " + hexOf(f));
    }

    void restartSearchTimer() override { log.push_back("restart search"); }
    void switchSearchTimerOn() override { log.push_back("search on"); }
    void switchToCloseTimer() override { log.push_back("close timer"); }
    void helloReceived() override { log.push_back("hello"); }
    void transferAnnounced(int n) override { log.push_back("announced " + std::to_string(n)); }
    void matchPatient(const MeterHeader &h) override
    {
        // A flag that is not set leaves " -" in its place, so both columns stay: "match GLC
        // 1234567890123456 code -".
        log.push_back("match " + h.identifyCode.toStdString() + " " + h.meterIdField.toStdString()
                      + (h.codeSet ? " code" : " -") + (h.identifierSet ? " id" : " -"));
        if (onMatch)
            onMatch(h);
    }
    void readingDateInvalid() override { log.push_back("date error"); }
    void readingStored(int index) override { log.push_back("stored " + std::to_string(index)); }
    void updateDone(int kind) override { log.push_back("update done " + std::to_string(kind)); }
    void endOfDownload() override
    {
        log.push_back("end of download");
        if (onEndOfDownload)
            onEndOfDownload();
    }

    void transferDropped(TransferDrop why) override
    {
        log.push_back(why == TransferDrop::StartedOver ? "dropped, started over" : "dropped, cut off");
    }

    // Returns the log and starts a new one.
    std::vector<std::string> take() { return std::exchange(log, {}); }
};

} // namespace glucalog::test
