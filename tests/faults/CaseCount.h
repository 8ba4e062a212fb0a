// Counts the cases of one fault test program for the suite's summary line: every test function, and
// every data row of one, is a case; it passes when it ends without a failure.
#pragma once

#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace vemro::test {

// The program's count lives in VEMRO_FAULTS_CASE_FILE as "<cases> <passed>", rewritten as each case
// starts and ends, so a case that crashes the program stays counted and unpassed. A run that is no
// part of the suite's count (one killed on purpose) names another file in the environment variable
// VEMRO_FAULTS_CASE_FILE.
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
        const char* elsewhere = std::getenv("VEMRO_FAULTS_CASE_FILE");
        const std::filesystem::path file(elsewhere ? elsewhere : VEMRO_FAULTS_CASE_FILE);
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::trunc) << cases_ << ' ' << passed_ << '\n';
    }

    int cases_ = 0;
    int passed_ = 0;
    bool skipped_ = false;
};

}  // namespace vemro::test
