// zklamello: ZK Lamello's tasks for musicians with MusicXML files. One job per subcommand;
// messages go to standard error, results to standard output or the named file.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "cli/batch.h"
#include "cli/progress.h"
#include "cli/serve.h"
#include "cli/taskcommands.h"
#include "host/finale.h"
#include "host/musicxml/export.h"
#include "host/musicxml/files.h"
#include "host/musicxml/import.h"
#include "host/musicxml/survey.h"

namespace {

// Exit statuses, as the help text lists them.
constexpr int Success = 0;
// A batch reads these values back from its children and ranks them with the table in
// cli/batch.cpp, so a new or changed status has to be entered there as well.
constexpr int SomeFailed = 1;
constexpr int BadScore = 2;
constexpr int Usage = 64;
constexpr int InternalError = 70;

// Printed by main with the task and serve commands' help after it, so the text has to end with a
// line break.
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
    "  convert IN... -d OUTDIR   write each IN into OUTDIR under its own name\n"
    "          [--overwrite]     allow OUT to be IN\n"
    "          [OPTIONS]\n"
    "  roundtrip FILE... [OPTIONS]\n"
    "                            import, export and import again each file and compare the two\n"
    "                            scores musically; one line per file, then 'N passed, N failed'\n"
    "          [-o OUT | -d OUTDIR]\n"
    "                            keep the export of the file as OUT, or of each in OUTDIR\n"
    "  help                      show this text\n"
    "\n"
    "options of info, convert and roundtrip:\n"
    "  --voice2-in-layer1        read each staff's second voice as voice 2 of layer 1 instead\n"
    "                            of layer 2; a measure where it cannot be (it starts inside a\n"
    "                            voice-1 note or tuplet) keeps it in layer 2, with a warning\n"
    "  --quiet                   leave the warnings out\n"
    "\n"
    "many files (convert, roundtrip and run):\n"
    "  -d OUTDIR                 one output per input in OUTDIR (made when missing), named as\n"
    "                            the input; two inputs of one name are refused\n"
    "  -j N                      N files at a time (default: one per core)\n"
    "  Each file is done on its own: one line per file in the order given (its result, then\n"
    "  its messages), then the counts; one file's failure does not stop the others, and the\n"
    "  exit status is the worst of the files' (70, 64, 2, 1, 4, 3, 0 from the worst).\n"
    "\n"
    "On a terminal, a line on standard error shows how far reading, the task and writing have\n"
    "come, and is erased at the end; there is none when standard error is a file or a pipe.\n"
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
    "  64  wrong usage\n"
    "  70  a file's process could not be started or ended abnormally, or an internal error\n";

// Returns the status so that a command can leave with `return UsageError(...)`. A batch recognises
// both lines in its child's output, the first by its "zklamello: " start and the second by its
// exact text, so their wording is tied to the constants in cli/batch.cpp.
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
                   const musicxml::Warnings& warnings, cli::ProgressLine& progress) {
    // The progress line is erased only when there is something to print, so a quiet or clean read
    // leaves it standing.
    if (options.quiet || warnings.empty()) return;
    progress.Erase();
    for (const std::string& line : musicxml::Gathered(warnings)) {
        std::cerr << file << ": warning: " << line << "\n";
    }
}

// Takes a flag out of the arguments; whether it was there.
bool TakeFlag(std::vector<std::string>& arguments, const std::string& flag) {
    // std::remove moves the kept arguments to the front in their order and returns where they end;
    // the erase then cuts off the rest. A flag given twice is taken out both times.
    auto end = std::remove(arguments.begin(), arguments.end(), flag);
    bool found = end != arguments.end();
    arguments.erase(end, arguments.end());
    return found;
}

// Looks without removing, unlike TakeFlag, so a flag tested here is still passed on to the
// children of a batch.
bool HasFlag(const std::vector<std::string>& arguments, const std::string& flag) {
    return std::find(arguments.begin(), arguments.end(), flag) != arguments.end();
}

// Each command starts from an empty document this way, before it imports anything.
host::Finale& FreshDocument() {
    host::Finale& finale = host::Finale::Instance();
    finale.NewDocument();
    return finale;
}

// Takes the reading options out of the arguments.
ReadOptions TakeReadOptions(std::vector<std::string>& arguments) {
    // Removes the flags it reads, so the caller can judge what remains: Info, for one, counts its
    // arguments after this call and expects exactly one.
    ReadOptions options;
    options.import.voiceTwoInLayerOne = TakeFlag(arguments, "--voice2-in-layer1");
    options.quiet = TakeFlag(arguments, "--quiet");
    return options;
}

// A command's arguments sorted: the files, -o, and the flags, which a batch passes on to the
// command of each file.
struct FileArguments {
    std::vector<std::string> inputs;
    std::string output;
    std::vector<std::string> flags;
    cli::BatchOptions batch;
};

std::string SortArguments(std::vector<std::string> arguments,
                          const std::vector<std::string>& knownFlags, FileArguments& sorted) {
    // The result is the usage problem, or "" when the arguments were in order. After a problem
    // `sorted` is only partly filled, and the callers return before using it.
    std::string problem;
    for (std::size_t i = 0; i < arguments.size() && problem.empty(); ++i) {
        const std::string& argument = arguments[i];
        if (cli::TakeBatchOption(arguments, i, sorted.batch, problem)) continue;
        // The word after -o is taken as the name whatever it looks like, and a second -o replaces
        // the first. A -o at the very end has no name to take, falls through to the last branch
        // and is reported as unexpected.
        if (argument == "-o" && i + 1 < arguments.size()) {
            sorted.output = arguments[++i];
        } else if (HasFlag(knownFlags, argument)) {
            // The flags stay as text, in the order given, because EachFile hands them to the
            // children word for word.
            sorted.flags.push_back(argument);
        } else if (argument.rfind("-", 0) != 0) {
            // Tests only whether the argument starts with a dash. A file whose name does so has to
            // be given with a path in front, such as ./-a.xml.
            sorted.inputs.push_back(argument);
        } else {
            problem = "unexpected argument '" + argument + "'";
        }
    }
    if (problem.empty() && !sorted.batch.outputFolder.empty() && !sorted.output.empty()) {
        problem = "-o names one output, -d a folder for several: give one of them";
    }
    return problem;
}

// The batch of one command over every input, each output in the folder of -d.
int EachFile(cli::BatchCommand command, const std::string& name, const FileArguments& sorted) {
    // Stays empty without -d, which is how a round trip of several files runs without keeping any
    // export; each file's output is then "".
    std::vector<std::string> outputs;
    if (!sorted.batch.outputFolder.empty()) {
        std::string problem;
        outputs = cli::OutputsIn(sorted.batch.outputFolder, sorted.inputs,
                                 HasFlag(sorted.flags, "--overwrite"), problem);
        // Name clashes are found for the whole list here, before the first child starts, so a
        // usage error leaves no file half done.
        if (!problem.empty()) return UsageError(name + ": " + problem);
    }
    cli::Batch batch{command, sorted.batch.outputFolder, {}, sorted.batch.jobs};
    for (std::size_t i = 0; i < sorted.inputs.size(); ++i) {
        // Builds the one-file command line. For convert with a.xml, -d out and --quiet it is:
        // convert a.xml -o out/a.xml --quiet. The child gets one input and no -d, so it takes the
        // one-file path and does not start a batch of its own.
        cli::BatchFile file{sorted.inputs[i], outputs.empty() ? "" : outputs[i], {name}};
        file.arguments.push_back(file.input);
        if (!file.output.empty()) file.arguments.insert(file.arguments.end(), {"-o", file.output});
        file.arguments.insert(file.arguments.end(), sorted.flags.begin(), sorted.flags.end());
        batch.files.push_back(file);
    }
    return cli::RunBatch(batch);
}

// Imports the file with its progress shown; the warnings printed.
void Read(host::Finale& finale, const std::string& path, ReadOptions options,
          cli::ProgressLine& progress) {
    std::string step = "reading " + path;
    progress.Show(step);
    // The options came in by value, so the reporter is set on this call's copy and the caller's
    // options do not keep it.
    options.import.progress = progress.Reporter(step);
    musicxml::Warnings warnings = musicxml::ImportFile(finale, path, options.import);
    PrintWarnings(options, path, warnings, progress);
}

// Exports the document with its progress shown and writes it whole; the warnings printed.
void Write(const host::Finale& finale, const std::string& path, const ReadOptions& options,
           musicxml::ExportOptions exportOptions, cli::ProgressLine& progress) {
    std::string step = "writing " + path;
    progress.Show(step);
    exportOptions.progress = progress.Reporter(step);
    // The export adds what it could not carry over to this list; it is printed after the file has
    // been written.
    musicxml::Warnings warnings;
    musicxml::ExportFile(finale, path, warnings, exportOptions);
    PrintWarnings(options, path, warnings, progress);
    progress.Show(step, 1, 1);
}

int Info(std::vector<std::string> arguments) {
    ReadOptions options = TakeReadOptions(arguments);
    if (arguments.size() != 1) return UsageError("info takes one file");
    host::Finale& finale = FreshDocument();
    cli::ProgressLine progress;
    Read(finale, arguments[0], options, progress);
    // The line has to go before the description is printed, since standard error and standard
    // output may share one terminal.
    progress.Erase();
    std::cout << arguments[0] << "\n" << musicxml::DescribeScore(finale);
    return Success;
}

int Convert(std::vector<std::string> arguments) {
    FileArguments sorted;
    std::string problem =
        SortArguments(std::move(arguments),
                      {"--overwrite", "--color-layers", "--voice2-in-layer1", "--quiet"}, sorted);
    // The usage checks all come before the document is touched, so a wrong command line neither
    // reads nor writes a score.
    if (!problem.empty()) return UsageError("convert: " + problem);
    if (sorted.inputs.empty()) return UsageError("convert needs IN and -o OUT");
    // -d leads to the batch even for a single input. Past this point there has to be exactly one
    // input and a name from -o.
    if (!sorted.batch.outputFolder.empty()) {
        return EachFile(cli::BatchCommand::Convert, "convert", sorted);
    }
    if (sorted.inputs.size() > 1) return UsageError("convert: several files need -d OUTDIR");
    const std::string& input = sorted.inputs.front();
    const std::string& output = sorted.output;
    if (output.empty()) return UsageError("convert needs IN and -o OUT");
    // Equal text is tested first, then SameFile for two spellings of one file.
    if (!HasFlag(sorted.flags, "--overwrite") &&
        (input == output || musicxml::SameFile(input, output))) {
        return UsageError("convert: the output is the input; add --overwrite to replace it");
    }
    // Takes out the two reading flags and leaves the others, so --color-layers can still be looked
    // up two lines down. The --overwrite test above is done by then.
    ReadOptions options = TakeReadOptions(sorted.flags);
    musicxml::ExportOptions exportOptions;
    exportOptions.colorLayers = HasFlag(sorted.flags, "--color-layers");
    host::Finale& finale = FreshDocument();
    cli::ProgressLine progress;
    // An error while reading leaves through main's handlers, so the output is not written from a
    // score that was only partly read.
    Read(finale, input, options, progress);
    Write(finale, output, options, exportOptions, progress);
    return Success;
}

// Why a round trip failed ("" when it passed), and its exit status.
struct RoundTripResult {
    // For a difference in the music this is the text of the first one found; for an error it is
    // the error's message.
    std::string problem;
    int status = Success;
};

// One file's round trip, its export kept as `keep` when named.
RoundTripResult RoundTrip(const std::string& path, const std::string& keep,
                          const musicxml::ImportOptions& options, cli::ProgressLine& progress) {
    host::Finale& finale = FreshDocument();
    // A copy, because its reporter is exchanged for each step that reads.
    musicxml::ImportOptions shown = options;
    shown.progress = progress.Reporter("reading " + path);
    progress.Show("reading " + path);
    try {
        musicxml::ImportFile(finale, path, shown);
    } catch (const musicxml::ScoreError& error) {
        // A file that cannot be read is no difference in the music either: status 2.
        progress.Erase();
        return {error.what(), BadScore};
    }
    // Has to be taken before the document is replaced below: both imports use the same host
    // object, so this text is what is left of the first one.
    std::string before = musicxml::MusicOf(finale);
    musicxml::Warnings warnings;
    musicxml::ExportOptions exportOptions;
    exportOptions.progress = progress.Reporter("exporting " + path);
    progress.Show("exporting " + path);
    // The export stays in memory, and the second import reads this string. The comparison is
    // therefore the same whether or not a copy is kept in a file.
    std::string xml = musicxml::ExportScore(finale, warnings, exportOptions);
    if (!keep.empty()) {
        try {
            musicxml::WriteScoreFile(keep, xml);
        } catch (const std::exception& error) {
            // A write that fails is no difference in the music: status 2, as for convert.
            progress.Erase();
            return {error.what(), BadScore};
        }
    }
    finale.NewDocument();
    shown.progress = progress.Reporter("reading the export of " + path);
    progress.Show("reading the export of " + path);
    // Not guarded like the first import: an export that cannot be read back is the round trip's
    // own failure, and the handler in RoundTrips gives it status 1 instead of 2.
    musicxml::ImportScore(finale, xml, path + " (exported)", shown);
    progress.Show("comparing " + path);
    // An empty difference means that the two descriptions agree, and it becomes the empty problem
    // of a pass.
    std::string difference = musicxml::FirstDifference(before, musicxml::MusicOf(finale));
    progress.Erase();
    return {difference, difference.empty() ? Success : SomeFailed};
}

int RoundTrips(std::vector<std::string> arguments) {
    FileArguments sorted;
    std::string problem = SortArguments(std::move(arguments),
                                        {"--overwrite", "--voice2-in-layer1", "--quiet"}, sorted);
    if (!problem.empty()) return UsageError("roundtrip: " + problem);
    if (sorted.inputs.empty()) return UsageError("roundtrip needs at least one file");
    // Several inputs, or -d with one, go to the batch. A single name from -o cannot serve several
    // files; -o together with -d was already refused by SortArguments.
    if (sorted.inputs.size() > 1 || !sorted.batch.outputFolder.empty()) {
        if (!sorted.output.empty()) return UsageError("roundtrip: several files need -d OUTDIR");
        return EachFile(cli::BatchCommand::RoundTrip, "roundtrip", sorted);
    }
    const std::string& file = sorted.inputs.front();
    if (!sorted.output.empty() && !HasFlag(sorted.flags, "--overwrite") &&
        (file == sorted.output || musicxml::SameFile(file, sorted.output))) {
        return UsageError("roundtrip: the output is the input; add --overwrite to replace it");
    }
    // Only the import half is kept, as RoundTrip prints no warnings; --quiet is accepted but has
    // nothing to silence here.
    musicxml::ImportOptions options = TakeReadOptions(sorted.flags).import;
    RoundTripResult result;
    {
        // The inner block ends the progress line's life before the result goes to standard output.
        cli::ProgressLine progress;
        try {
            result = RoundTrip(file, sorted.output, options, progress);
        } catch (const std::exception& error) {
            // Catches what RoundTrip lets through, such as a failed export, so that the file still
            // gets its FAILED line and count instead of main's bare error message.
            result = {error.what(), SomeFailed};
        }
    }
    if (result.status == Success) {
        // The batch looks for these exact forms, "passed FILE", "FAILED FILE: " and " passed, ",
        // to replace them with its own lines. Changing a word here means changing RoundTripReason
        // in cli/batch.cpp too.
        std::cout << "passed " << file << "\n1 passed, 0 failed\n";
        return Success;
    }
    std::cout << "FAILED " << file << ": " << result.problem << "\n0 passed, 1 failed\n";
    return result.status;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.empty()) return UsageError("no command given");
    // A copy, not a reference, because the erase on the next line shifts the remaining arguments
    // into its place.
    std::string command = arguments.front();
    arguments.erase(arguments.begin());
    // Each matching branch returns its command's status, so the line after the handlers is reached
    // only by a name that none of them knows.
    try {
        if (command == "help" || command == "--help" || command == "-h") {
            std::cout << HelpText << "\ntask commands:\n"
                      << cli::TaskCommandsHelp << cli::ServeHelp;
            return Success;
        }
        if (command == "info") return Info(arguments);
        if (command == "convert") return Convert(arguments);
        if (command == "roundtrip") return RoundTrips(arguments);
        if (command == "tasks") return cli::ListTasks(arguments);
        if (command == "run") return cli::RunTask(arguments);
        if (command == "serve") return cli::Serve(arguments);
    } catch (const musicxml::ScoreError& error) {
        // Starts with the program's name, as UsageError does, which is how a batch picks the
        // reason out of a child's messages. Handlers are tried in order, so this one stays ahead
        // of the general one to keep status 2 for scores and 70 for everything else.
        std::cerr << "zklamello: " << error.what() << "\n";
        return BadScore;
    } catch (const std::exception& error) {
        std::cerr << "zklamello: " << error.what() << "\n";
        return InternalError;
    }
    return UsageError("unknown command '" + command + "'");
}
