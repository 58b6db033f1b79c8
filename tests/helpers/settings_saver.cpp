// Saves the settings file in the folder given over and over through the settings store, with one
// value of the size given made of "a" and "b" in turn, and prints "saved" after each save. A test
// kills it while it saves.

#include <QCoreApplication>
#include <QString>

#include <cstdio>

#include "qninit.h"
#include "qnlib_ini.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    constexpr int ArgumentCount = 3;
    if (arguments.size() != ArgumentCount)
        return 2;
    ConfigPath = arguments[1];
    IniFileName = ConfigPath + QStringLiteral("/VELMARCK.INI");
    const qsizetype size = arguments[2].toLongLong();
    for (bool b = false;; b = !b) {
        if (!WriteSettingString(QStringLiteral("S"), QStringLiteral("Wert"),
                                QString(size, QLatin1Char(b ? 'b' : 'a'))))
            return 1;
        std::fputs("saved\n", stdout);
        std::fflush(stdout);
    }
}
