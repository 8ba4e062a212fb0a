// The screenshot aid for scripts/screenshot.sh.
#include "ui/Screenshot.h"

#include <QCoreApplication>
#include <QPixmap>
#include <QTimer>
#include <cstdio>

#include "monitor/frmMain.h"

namespace vemro::ui {

namespace {

// Long enough for the cycle's green flash to end, so the indicator shows refreshing as it mostly looks.
constexpr int kSettleMs = 800;

}  // namespace

bool takeScreenshotIfAsked(frmMain& window) {
    const QString file = qEnvironmentVariable("VEMRO_SCREENSHOT");
    if (file.isEmpty()) return false;
    QTimer::singleShot(0, &window, [&window, file] {
        window.refreshToggle().toggle();
        window.reloadTick();
        QTimer::singleShot(kSettleMs, &window, [&window, file] {
            const bool saved = window.grab().save(file);
            if (!saved) std::fprintf(stderr, "vemro-control: cannot write %s\n", qPrintable(file));
            QCoreApplication::exit(saved ? 0 : 1);
        });
    });
    return true;
}

}  // namespace vemro::ui
