// Counts the cases of one fault test program for the suite's summary line: every test function, and
// every data row of one, is a case; it passes when it ends without a failure.
#pragma once

#include <QTest>
#include <filesystem>
#include <fstream>

namespace vemro::test {

// The program's count lives in VEMRO_FAULTS_CASE_FILE as "<cases> <passed>", rewritten as each case
// starts and ends, so a case that crashes the program stays counted and unpassed.
class CaseCount {
public:
    // In init().
    void begin() {
        ++cases_;
        skipped_ = false;
        write();
    }
    // Before a QSKIP: a case that did not run is no case.
    void skip() { skipped_ = true; }
    // In cleanup().
    void end() {
        if (skipped_) {
            --cases_;
        } else if (!QTest::currentTestFailed()) {
            ++passed_;
        }
        write();
    }

private:
    void write() const {
        const std::filesystem::path file(VEMRO_FAULTS_CASE_FILE);
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::trunc) << cases_ << ' ' << passed_ << '\n';
    }

    int cases_ = 0;
    int passed_ = 0;
    bool skipped_ = false;
};

}  // namespace vemro::test
