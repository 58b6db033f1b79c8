#include <QCoreApplication>
#include <QTextStream>

#include "qninit.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream(stdout) << "TK470 " << TK470_VERSION
                        << ": the foundation is built; the workbench window comes later.\n";
    return 0;
}
