#pragma once

// The program's main window, offscreen, at a chosen size, for benchmarks that time their code
// where the program runs it: right after the real main chart has drawn a shot. A QApplication
// must exist before the scene is built.

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QSize>
#include <QTemporaryDir>

#include <memory>

#include <qcustomplot.h>

#include "devicelink.h"
#include "qninit.h"
#include "qnlib_ini.h"
#include "tschuss.h"
#include "ufotk470.h"
#include "uhs4dll.h"

// The main window maximised on a full-HD screen.
inline const QSize FullScreenSize(1920, 1080);

struct MainChartScene {
    QTemporaryDir Dir;
    THS4Binding HS4;
    QBuffer Port; // no device: only the window's drawing runs
    TDeviceLink Link{Port, HS4};
    std::unique_ptr<TFoTK470> Main;

    explicit MainChartScene(const QSize& WindowSize) {
        ConfigPath = Dir.filePath(QStringLiteral("Config"));
        QDir().mkpath(ConfigPath);
        IniFileName = ConfigPath + QStringLiteral("/VELMARCK.INI");
        Main = std::make_unique<TFoTK470>(HS4, Link);
        Main->resize(WindowSize);
        // The trajectory is drawn only where the mode's shot display is on.
        Main->Schussanzeige_manuell = true;
        Main->show();
        settle();
    }

    ~MainChartScene() {
        Main.reset();
        ReleaseSettings();
    }

    // What the program does with a shot after reading it: the chart takes the shot's arrays and
    // its queued replot runs from the event loop, with the widget's repaint.
    void drawShot(const TSchuss& Shot) {
        Main->DrawShot(Shot);
        settle();
    }

    // Runs the queued replot and the repaint it asks for.
    static void settle() {
        for (int Round = 0; Round < 3; ++Round)
            QCoreApplication::processEvents();
    }
};
