// zklamello: ZK Lamello's tasks for musicians with MusicXML files. One job per subcommand;
// messages go to standard error, results to standard output or the named file.
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "cli/taskcommands.h"
#include "host/finale.h"
#include "host/musicxml/export.h"
#include "host/musicxml/files.h"
#include "host/musicxml/import.h"
#include "host/musicxml/survey.h"

namespace {

// Exit statuses, as the help text lists them.
constexpr int Success = 0;
constexpr int SomeFailed = 1;
constexpr int BadScore = 2;
constexpr int Usage = 64;

constexpr const char* HelpText =
    "usage: zklamello COMMAND [ARGUMENTS]\n"
    "\n"
    "Moves music between layers, staves and chord lines of MusicXML scores.\n"
    "\n"
    "commands:\n"
    "  info FILE [OPTIONS]       describe the score: staves, measures, time and key changes,\n"
    "                            layers and voices in use, counts of entries (note entries\n"
    "                            and rests), hidden rests, note heads, chords, ties,\n"
    "                            tuplets, slurs, spanners (wedges, octave shifts, pedals,\n"
    "                            brackets, dashes), articulations and expressions\n"
    "  convert IN -o OUT         read IN and write it as OUT (.musicxml, .xml or compressed .mxl)\n"
    "          [--overwrite]     allow OUT to be IN\n"
    "          [OPTIONS]\n"
    "  roundtrip FILE... [OPTIONS]\n"
    "                            import, export and import again each file and compare the two\n"
    "                            scores musically; one line per file, then 'N passed, N failed'\n"
    "  help                      show this text\n"
    "\n"
    "options of info, convert and roundtrip:\n"
    "  --voice2-in-layer1        read each staff's second voice as voice 2 of layer 1 instead\n"
    "                            of layer 2; a measure where it cannot be (it starts inside a\n"
    "                            voice-1 note or tuplet) keeps it in layer 2, with a warning\n"
    "  --quiet                   leave the warnings out\n"
    "\n"
    "Files are MusicXML (partwise): .musicxml, .xml, or .mxl. Output files are written whole\n"
    "or not at all, and never over the input unless --overwrite is given. What the score\n"
    "cannot hold is reported as warnings on standard error, one line per kind and part with\n"
    "the measures where it was found.\n"
    "\n"
    "exit status:\n"
    "  0   success\n"
    "  1   roundtrip: some file did not come back the same\n"
    "  2   a file could not be read or written (not MusicXML, truncated, out of range)\n"
    "  64  wrong usage\n";

int UsageError(const std::string& what) {
    std::cerr << "zklamello: " << what << "\n(see 'zklamello help')\n";
    return Usage;
}

// The options every command that reads scores takes; --quiet leaves the warnings out.
struct ReadOptions {
    musicxml::ImportOptions import;
    bool quiet = false;
};

void PrintWarnings(const ReadOptions& options, const std::string& file,
                   const musicxml::Warnings& warnings) {
    if (options.quiet) return;
    for (const std::string& line : musicxml::Gathered(warnings)) {
        std::cerr << file << ": warning: " << line << "\n";
    }
}

// Takes a flag out of the arguments; whether it was there.
bool TakeFlag(std::vector<std::string>& arguments, const std::string& flag) {
    auto end = std::remove(arguments.begin(), arguments.end(), flag);
    bool found = end != arguments.end();
    arguments.erase(end, arguments.end());
    return found;
}

host::Finale& FreshDocument() {
    host::Finale& finale = host::Finale::Instance();
    finale.NewDocument();
    return finale;
}

// Takes the reading options out of the arguments.
ReadOptions TakeReadOptions(std::vector<std::string>& arguments) {
    ReadOptions options;
    options.import.voiceTwoInLayerOne = TakeFlag(arguments, "--voice2-in-layer1");
    options.quiet = TakeFlag(arguments, "--quiet");
    return options;
}

int Info(std::vector<std::string> arguments) {
    ReadOptions options = TakeReadOptions(arguments);
    if (arguments.size() != 1) return UsageError("info takes one file");
    host::Finale& finale = FreshDocument();
    PrintWarnings(options, arguments[0],
                  musicxml::ImportFile(finale, arguments[0], options.import));
    std::cout << arguments[0] << "\n" << musicxml::DescribeScore(finale);
    return Success;
}

int Convert(std::vector<std::string> arguments) {
    ReadOptions options = TakeReadOptions(arguments);
    std::string input;
    std::string output;
    bool overwrite = false;
    musicxml::ExportOptions exportOptions;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == "-o" && i + 1 < arguments.size()) {
            output = arguments[++i];
        } else if (arguments[i] == "--overwrite") {
            overwrite = true;
        } else if (arguments[i] == "--color-layers") {
            exportOptions.colorLayers = true;
        } else if (input.empty() && arguments[i].rfind("-", 0) != 0) {
            input = arguments[i];
        } else {
            return UsageError("convert: unexpected argument '" + arguments[i] + "'");
        }
    }
    if (input.empty() || output.empty()) return UsageError("convert needs IN and -o OUT");
    if (!overwrite && (input == output || musicxml::SameFile(input, output))) {
        return UsageError("convert: the output is the input; add --overwrite to replace it");
    }
    host::Finale& finale = FreshDocument();
    PrintWarnings(options, input, musicxml::ImportFile(finale, input, options.import));
    musicxml::Warnings warnings;
    musicxml::ExportFile(finale, output, warnings, exportOptions);
    PrintWarnings(options, output, warnings);
    return Success;
}

// One file's round trip; the reason it failed, or "" when it passed.
std::string RoundTrip(const std::string& path, const musicxml::ImportOptions& options) {
    host::Finale& finale = FreshDocument();
    musicxml::ImportFile(finale, path, options);
    std::string before = musicxml::MusicOf(finale);
    musicxml::Warnings warnings;
    std::string xml = musicxml::ExportScore(finale, warnings);
    finale.NewDocument();
    musicxml::ImportScore(finale, xml, path + " (exported)", options);
    return musicxml::FirstDifference(before, musicxml::MusicOf(finale));
}

int RoundTrips(std::vector<std::string> files) {
    musicxml::ImportOptions options = TakeReadOptions(files).import;
    if (files.empty()) return UsageError("roundtrip needs at least one file");
    int passed = 0;
    int failed = 0;
    for (const std::string& file : files) {
        std::string problem;
        try {
            problem = RoundTrip(file, options);
        } catch (const std::exception& error) {
            problem = error.what();
        }
        if (problem.empty()) {
            ++passed;
            std::cout << "passed " << file << "\n";
        } else {
            ++failed;
            std::cout << "FAILED " << file << ": " << problem << "\n";
        }
    }
    std::cout << passed << " passed, " << failed << " failed\n";
    return failed == 0 ? Success : SomeFailed;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.empty()) return UsageError("no command given");
    std::string command = arguments.front();
    arguments.erase(arguments.begin());
    try {
        if (command == "help" || command == "--help" || command == "-h") {
            std::cout << HelpText << "\ntask commands:\n" << cli::TaskCommandsHelp;
            return Success;
        }
        if (command == "info") return Info(arguments);
        if (command == "convert") return Convert(arguments);
        if (command == "roundtrip") return RoundTrips(arguments);
        if (command == "tasks") return cli::ListTasks(arguments);
        if (command == "run") return cli::RunTask(arguments);
    } catch (const musicxml::ScoreError& error) {
        std::cerr << "zklamello: " << error.what() << "\n";
        return BadScore;
    }
    return UsageError("unknown command '" + command + "'");
}
