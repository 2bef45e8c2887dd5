// Many scores at once: `-d OUTDIR` (one output per input, named as the input) and `-j N` (N files
// at a time). Each file is done by a child process of this program running the one-file command,
// because the host and the plug-in keep process-wide state (one document, one task window) that
// two files must never share, and because a file that crashes its process must not end the rest.
#pragma once

#include <string>
#include <vector>

namespace cli {

struct BatchOptions {
    std::string outputFolder;  // "" when -d is not given
    int jobs = 0;              // 0: one per core
};

// Takes -d OUTDIR and -j N (or -jN) out of the arguments; a usage message in `problem`.
BatchOptions TakeBatchOptions(std::vector<std::string>& arguments, std::string& problem);

enum class BatchCommand { RoundTrip, Convert, Run };

struct BatchFile {
    std::string input;
    std::string output;                  // "" when the command writes nothing
    std::vector<std::string> arguments;  // of the child that does the file alone
};

// Each input's output in the folder, in the inputs' order; a usage message in `problem` when
// two inputs would write one file, or one would replace its input and `overwrite` is not given.
std::vector<std::string> OutputsIn(const std::string& folder,
                                   const std::vector<std::string>& inputs, bool overwrite,
                                   std::string& problem);

struct Batch {
    BatchCommand command;
    std::string outputFolder;  // made when missing
    std::vector<BatchFile> files;
    int jobs = 0;
};

// Does every file, `jobs` at a time; prints each file's result line and then its messages, in
// the order given, and the counts at the end. The worst status of the files: 70 before 64, 2, 1,
// 4, 3 and 0.
int RunBatch(const Batch& batch);

}  // namespace cli
