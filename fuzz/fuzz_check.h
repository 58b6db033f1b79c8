#pragma once

// What every fuzz target shares: the input as the program would read it from a file, and a
// check that stops the run with the broken property named on standard error.

#include "qnlib_codec.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// Files are Windows-1252, so every byte sequence is a text the program may meet.
inline QString fuzzText(const uint8_t* Data, size_t Size) {
    return fromCp1252(QByteArray(reinterpret_cast<const char*>(Data), qsizetype(Size)));
}

// Splits the input at the first byte Separator: the part before it and the part after it.
inline void splitInput(const uint8_t* Data, size_t Size, uint8_t Separator, QByteArray& Head,
                       QByteArray& Tail) {
    const QByteArray all(reinterpret_cast<const char*>(Data), qsizetype(Size));
    const qsizetype at = all.indexOf(char(Separator));
    Head = at < 0 ? all : all.left(at);
    Tail = at < 0 ? QByteArray() : all.mid(at + 1);
}

[[noreturn]] inline void fuzzFail(const char* What, const QString& Detail) {
    std::fprintf(stderr, "property broken: %s\n%s\n", What, Detail.toUtf8().constData());
    std::abort();
}

#define FUZZ_REQUIRE(Condition, Detail)                                                            \
    do {                                                                                           \
        if (!(Condition))                                                                          \
            fuzzFail(#Condition, (Detail));                                                        \
    } while (false)
