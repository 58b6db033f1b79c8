// Language-file values come from files people edit by hand: decoding must never read past the
// end of a value, and every text the program stores must decode back to itself, also as a line
// of the file written and read again. The input is taken as Windows-1252 and as UTF-8, so texts
// hold letters Windows-1252 cannot as well.
//
// Build and run (clang), from the source folder:
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fPIC fuzz/fuzz_decode.cpp
//     src/dialogs/bspolyglotun_values.cpp src/foundation/qnlib_codec.cpp -Isrc/dialogs
//     -Isrc/foundation $(pkg-config --cflags --libs Qt6Widgets) -o fuzz_decode
//   ./fuzz_decode -max_total_time=60

#include "bspolyglotun.h"
#include "qnlib_codec.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void check(const QString& value) {
    const QString decoded = DecodeQuotedValue(value);
    if (decoded.size() > value.size())
        std::abort(); // every decoded character consumes at least one stored one
    const QString stored = EncodeQuotedValue(value);
    if (DecodeQuotedValue(stored) != value)
        std::abort();
    if (stored.contains('\n') || stored.contains('\r') || stored != stored.trimmed())
        std::abort(); // would not survive as one line of the file
    // The line as a Windows-1252 file writes it: a letter the code page cannot hold turns the
    // file UTF-8 rather than into "?".
    const QString line = QStringLiteral("K=") + stored + QStringLiteral("\r\n");
    TTextEncoding read = TTextEncoding::Cp1252;
    if (decodeTextFile(encodeTextFile(line, encodingToWrite(line, TTextEncoding::Cp1252)), read) !=
        line)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    check(fromCp1252(bytes));
    check(QString::fromUtf8(bytes));
    return 0;
}
