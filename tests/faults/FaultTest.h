// The base of every fault test program: around each case it keeps the suite's count and, where the
// cases share one set-up, gives each case a fresh FaultRig that is gone before the case is counted.
#pragma once

#include <QObject>
#include <memory>

#include "faults/CaseCount.h"
#include "faults/FaultRig.h"

namespace vemro::test {

class FaultTest : public QObject {
    Q_OBJECT

public:
    // Fresh: each case starts with a new rig_. Own: the cases set up their own rigs.
    enum class Rig { Fresh, Own };
    explicit FaultTest(Rig rig = Rig::Fresh) : freshRig_(rig == Rig::Fresh) {}

protected:
    CaseCount count_;
    std::unique_ptr<FaultRig> rig_;

private slots:
    void init() {
        count_.begin();
        if (freshRig_) rig_ = std::make_unique<FaultRig>();
    }
    void cleanup() {
        rig_.reset();
        count_.end();
    }

private:
    bool freshRig_;
};

}  // namespace vemro::test
