#pragma once

#include <QApplication>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>

// A Qt Test main for widget tests: offscreen unless told otherwise, with a
// runtime folder of its own and the program's style.
#define KORVELIN_GUI_TEST_MAIN(TestClass)                                        \
    int main(int argc, char** argv) {                                            \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))                      \
            qputenv("QT_QPA_PLATFORM", "offscreen");                             \
        QTemporaryDir runtimeDir;                                                \
        qputenv("XDG_RUNTIME_DIR", runtimeDir.path().toLocal8Bit());             \
        QApplication app(argc, argv);                                            \
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion"))); \
        TestClass test;                                                          \
        return QTest::qExec(&test, argc, argv);                                  \
    }
