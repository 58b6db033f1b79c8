#!/usr/bin/env bash
# Every test keeps its name from run to run: a parameter that Google Test cannot print by value
# shows as a byte dump of its memory ("16-byte object <AE-D1 ...>"), pointers included, and the
# test runner takes that text into the test's name. Lists the tests of every program given and
# names each test whose parameter is shown that way.
set -uo pipefail

status=0
for program in "$@"; do
    if ! listing=$(QT_QPA_PLATFORM=offscreen "$program" --gtest_list_tests 2>&1); then
        echo "$program: cannot list its tests" >&2
        echo "$listing" >&2
        status=1
        continue
    fi
    suite=""
    while IFS= read -r line; do
        if [[ "$line" != " "* ]]; then
            suite="${line%%.*}"
        elif [[ "$line" =~ [0-9]+-byte\ object\ \< ]]; then
            test="${line#  }"
            echo "$(basename "$program"): $suite.${test%%  #*} prints its parameter as bytes" >&2
            status=1
        fi
    done <<<"$listing"
done
exit $status
