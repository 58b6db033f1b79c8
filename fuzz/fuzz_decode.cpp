// Language-file values come from files people edit by hand: decoding must never read past the
// end of a value, and every text the program stores must decode back to itself.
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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString value =
        fromCp1252(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    const QString decoded = DecodeQuotedValue(value);
    if (decoded.size() > value.size())
        std::abort(); // every decoded character consumes at least one stored one
    const QString stored = EncodeQuotedValue(value);
    if (DecodeQuotedValue(stored) != value)
        std::abort();
    if (stored.contains('\n') || stored.contains('\r') || stored != stored.trimmed())
        std::abort(); // would not survive as one line of the file
    return 0;
}
