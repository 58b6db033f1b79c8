/*
 * Gives each benchmark program a private working area and picks its console colouring. A
 * namespace-scope PrivateFolder makes a fresh temporary folder, moves the working folder to its
 * work/TK subfolder and points TMPDIR at its tmp subfolder. When the program ends, it returns to
 * the caller's folder and deletes everything. BenchmarkFolder hands out that folder's path.
 * BenchmarkOutputOptions chooses colour from BENCHMARK_COLOR, overridden by the last
 * --benchmark_color flag, and detects a terminal only when the choice stays "auto".
 */
#include "benchmark_setup.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include <unistd.h>

namespace {

constexpr char FlagColor[] = "--benchmark_color=";
constexpr char VariableColor[] = "BENCHMARK_COLOR";
constexpr char ColorAuto[] = "auto";

// The command line as the program was started; the benchmark library takes its flags out of argv
// before the reporters are made.
std::vector<std::string> commandLine() {
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::string> arguments;
    std::string::size_type start = 0;
    while (start < all.size()) {
        // With no further NUL, end is npos and substr takes the rest; a trailing NUL leaves start
        // equal to size, so "a\0b\0" yields exactly "a" and "b".
        const std::string::size_type end = all.find('\0', start);
        arguments.push_back(all.substr(start, end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return arguments;
}

// As the benchmark library reads its Boolean flags: "0", "f", "n", "false", "no", "off" and an
// empty value are false.
bool isTrue(std::string value) {
    std::transform(value.begin(), value.end(), value.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // One letter is false only if it is 0, f or n: "N" lowers to "n" and gives false, "y" gives
    // true.
    if (value.size() == 1)
        return std::string("0fn").find(value[0]) == std::string::npos;
    return !value.empty() && value != "false" && value != "no" && value != "off";
}

bool colourWanted() {
    const char* fromEnvironment = std::getenv(VariableColor);
    std::string choice = fromEnvironment ? fromEnvironment : ColorAuto;
    for (const std::string& argument : commandLine()) {
        // rfind at position 0 is a prefix test; a later flag overrides an earlier one and the
        // environment, and sizeof minus one skips the terminator.
        if (argument.rfind(FlagColor, 0) == 0)
            choice = argument.substr(sizeof(FlagColor) - 1);
    }
    if (choice != ColorAuto)
        return isTrue(choice);
    const char* term = std::getenv("TERM");
    // Under "auto", colour needs standard output to be a terminal and TERM to be set, non-empty
    // and not "dumb".
    return isatty(STDOUT_FILENO) && term && *term && std::string(term) != "dumb";
}

class PrivateFolder {
public:
    PrivateFolder() {
        namespace fs = std::filesystem;
        const char* base = std::getenv("TMPDIR");
        std::string name = std::string(base && *base ? base : "/tmp") + "/tk470-benchmark-XXXXXX";
        // mkdtemp replaces the XXXXXX in the buffer itself, so name then holds the created
        // folder's path.
        if (!mkdtemp(name.data())) {
            std::perror("temporary folder for the benchmark");
            std::exit(EXIT_FAILURE);
        }
        folder = name;
        std::error_code here;
        callerFolder = fs::current_path(here);
        const fs::path work = fs::path(folder) / "work" / "TK";
        const fs::path temp = fs::path(folder) / "tmp";
        std::error_code error;
        fs::create_directories(work, error);
        fs::create_directories(temp, error);
        // Any failure here ends the program before a benchmark can write into the caller's folder.
        if (error || chdir(work.c_str()) != 0) {
            std::perror("working folder for the benchmark");
            std::exit(EXIT_FAILURE);
        }
        setenv("TMPDIR", temp.c_str(), 1);
    }

    ~PrivateFolder() {
        std::error_code error;
        // Leaving the folder before removing it means the working folder is not inside what
        // remove_all deletes; errors are ignored at exit.
        std::filesystem::current_path(callerFolder, error);
        std::filesystem::remove_all(folder, error);
    }

    // Copying is deleted so exactly one object owns the folder and removes it.
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    std::string folder;
    std::filesystem::path callerFolder;
};

// Made before main and before anything of the program has run; gone after main has returned.
PrivateFolder privateFolder;

} // namespace

benchmark::ConsoleReporter::OutputOptions BenchmarkOutputOptions() {
    using Options = benchmark::ConsoleReporter::OutputOptions;
    return colourWanted() ? Options::OO_ColorTabular : Options::OO_Tabular;
}

const std::string& BenchmarkFolder() {
    return privateFolder.folder;
}
