#include "cli/taskcommands.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>

#include "cli/batch.h"
#include "cli/progress.h"
#include "cli/staffsummary.h"
#include "cli/taskcatalogue.h"
#include "cli/windowuser.h"
#include "host/finale.h"
#include "host/musicxml/export.h"
#include "host/musicxml/files.h"
#include "host/musicxml/import.h"
#include "host/versions.h"
#include "platform/standin/userdriver.h"
#include "platform/standin/windowsystem.h"
#include "resources/standinmodule.h"
#include "shell/exports.h"
#include "shell/invocation.h"
#include "taskwindow/lamellowindow.h"

namespace cli {

// The exit statuses at the end are a promise to scripts and repeat the constants below, so the two
// have to change together.
const char* const TaskCommandsHelp =
    "  tasks [--all-groups]      list every task the window offers, by group, with its options\n"
    "        [--json]            and their choices (the current value in brackets); --json as\n"
    "        [IN [--staves A[-B]] [--measures A[-B]]]\n"
    "                            a JSON array with each task's description; with IN, the\n"
    "                            options as the window shows them for that selection\n"
    "  run GROUP/TASK IN -o OUT  run a task on IN as the task window does and write OUT\n"
    "  run GROUP/TASK IN... -d OUTDIR\n"
    "                            run it on each IN and write each into OUTDIR under its own\n"
    "                            name; the task and its options are checked once, first\n"
    "      [--staves A[-B]] [--measures A[-B]]\n"
    "                            the selection, by number from 1 (default: the whole score)\n"
    "      [--set \"LABEL=VALUE\"]...\n"
    "                            an option by its label in the window; VALUE is a popup row,\n"
    "                            on/off, layers like 1,3, or text; other options keep their\n"
    "                            defaults\n"
    "      [--yes | --no]        the answer to the plug-in's question\n"
    "      [--all-groups]        offer the flagged groups (Percussion Lines) as well\n"
    "      [--overwrite]         allow OUT to be IN\n"
    "      [--voice2-in-layer1]  read each staff's second voice into layer 1, as info does\n"
    "      [--color-layers]      colour each note and rest of OUT by its layer, as convert does\n"
    "      [--quiet]             leave the warnings out\n"
    "      [--timings]           print the seconds spent reading, in the task and writing\n"
    "    After a run, one line per staff that changed: its notes, rests and markings before\n"
    "    and after. Exit status of run: 0 applied and OUT written; 3 the plug-in changed\n"
    "    nothing; 4 it refused with a message (shown on standard error) or a question was\n"
    "    answered No, or not answered; 2 a file could not be read or written; 64 usage;\n"
    "    70 the plug-in broke the host's rules (each refused call is listed).\n";

namespace {

constexpr int Applied = 0;
constexpr int BadFile = 2;
constexpr int ChangedNothing = 3;
constexpr int Refused = 4;
constexpr int Usage = 64;
constexpr int InternalError = 70;
// PluginSession points both kinds at the same folder, so settings looked up under either one come
// from the run's own empty folder.
constexpr int SettingsPathKind = 15;
constexpr int OldSettingsPathKind = 7;
// Enough answers for every question one Apply can ask.
constexpr int QueuedAnswers = 16;

// Hands back the status along with printing the message, so that a caller can stop with a single
// return statement.
int UsageError(const std::string& what) {
    std::cerr << "zklamello: " << what << "\n(see 'zklamello help')\n";
    return Usage;
}

// A folder of the run's own, removed with everything in it at the end.
class TemporaryFolder {
public:
    TemporaryFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "zklamello-XXXXXX").string();
        // mkdtemp replaces the X's in place, so after the call the pattern holds the real name. If
        // it fails, path_ stays empty and the destructor has nothing to remove.
        if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }

    ~TemporaryFolder() {
        // The overload with an error code keeps a failed removal from throwing out of the
        // destructor.
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }

    // A copy would hold the same path, and the first of the two to go would delete the folder
    // under the other.
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The plug-in loaded the way Finale loads it, with a settings folder of its own that starts
// empty, so that a run never depends on an earlier one; terminated and cleaned up at the end.
class PluginSession {
public:
    explicit PluginSession(bool allGroups) {
        // The module and the host version are registered before the plug-in's entry points are
        // called, and both settings folders are set before the window first opens.
        host::Finale& finale = host::Finale::Instance();
        finale.SetPluginModule(resources::RegisterStandInModule());
        finale.SetHostVersion(host::NewestHost);
        FinaleExtensionVersion(host::NewestHost);
        std::uint32_t flags = 0;
        FinaleExtensionInit(0, &flags);
        std::string pattern =
            (std::filesystem::temp_directory_path() / "zklamello-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) folder_ = pattern;
        std::u16string path = folder_.u16string();
        finale.SetFolder(SettingsPathKind, path);
        finale.SetFolder(OldSettingsPathKind, path);
        Invoke();
        // Only the window's switch offers the flagged groups; it takes effect at the next opening.
        if (allGroups && GetTaskWindow() != nullptr) {
            GetTaskWindow()->SetShowFlaggedGroups(true);
            WindowUser(Dialog()).PressClose();
            Invoke();
        }
    }

    ~PluginSession() {
        // The plug-in ends before its folder is removed, so settings files it still touches on the
        // way out are in a folder that exists, and they go with it.
        FinaleExtensionTerminate(0);
        std::error_code ignored;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
    }

    PluginSession(const PluginSession&) = delete;
    PluginSession& operator=(const PluginSession&) = delete;

    // The first open dialog, or null when none is open. It is asked for afresh and not kept,
    // because the constructor may close the window and open another, which would leave a stored
    // handle stale.
    static HWND Dialog() {
        std::vector<HWND> open = host::Finale::Instance().OpenDialogs();
        return open.empty() ? nullptr : open.front();
    }

private:
    static void Invoke() { FinaleExtensionInvoke(host::Finale::Instance().MainWindow(), 0, 0, 0); }

    std::filesystem::path folder_;
};

// One line per option: its name, what it accepts and its present value in brackets. A ticked check
// box ends in "on | off  [on]".
void PrintOptions(const std::vector<ShownOption>& options) {
    for (const ShownOption& option : options) {
        std::cout << "    " << option.name << ": " << Accepted(option) << "  [" << option.current
                  << "]\n";
    }
}

// Removes only the first occurrence, so what is left can be parsed without knowing the flag. A
// second --json therefore stays behind, and TakeSelection turns it down as an unknown word.
bool TakeFlag(std::vector<std::string>& arguments, const std::string& flag) {
    auto found = std::find(arguments.begin(), arguments.end(), flag);
    if (found == arguments.end()) return false;
    arguments.erase(found);
    return true;
}

// "A" or "A-B", numbers from 1.
std::optional<std::pair<int, int>> ParseRange(const std::string& text) {
    // "3" gives 3 to 3 and "2-5" gives 2 to 5. "5-2", "0", "3-" and "1-2-3" give nothing, the last
    // because "2-3" after the first dash is not all digits.
    std::size_t dash = text.find('-');
    // Anything but one to six digits counts as 0, which the check below rejects for either end.
    // Six digits also keep atoi well inside the range of an int.
    auto number = [](const std::string& part) -> int {
        if (part.empty() || part.size() > 6 ||
            part.find_first_not_of("0123456789") != std::string::npos) {
            return 0;
        }
        return std::atoi(part.c_str());
    };
    // Without a dash the position is npos, and substr then takes the whole text as the first
    // number.
    int first = number(text.substr(0, dash));
    int last = dash == std::string::npos ? first : number(text.substr(dash + 1));
    if (first < 1 || last < first) return std::nullopt;
    return std::make_pair(first, last);
}

// What ParseRun learns from the command line. The staves and measures stay as typed until Select
// knows the size of the score, so a range that is too large is found only after reading.
struct RunRequest {
    std::string task;
    // The first entry of inputs; the path for a single file reads only this one.
    std::string input;
    std::vector<std::string> inputs;
    std::string output;
    // The options as given, for the run of each file of a batch.
    std::vector<std::string> passOn;
    BatchOptions batch;
    std::string staves;
    std::string measures;
    // Label and value pairs in the order given, which ApplySettings keeps.
    std::vector<std::pair<std::string, std::string>> settings;
    // Empty when neither --yes nor --no was given, which Outcome treats differently from a No.
    std::optional<bool> answer;
    bool allGroups = false;
    bool overwrite = false;
    bool quiet = false;
    bool timings = false;
    musicxml::ImportOptions import;
    musicxml::ExportOptions exportOptions;
};

// One line per kind of warning and part, as the other commands print them.
void PrintWarnings(const RunRequest& request, const std::string& file,
                   const musicxml::Warnings& warnings, ProgressLine& progress) {
    if (request.quiet || warnings.empty()) return;
    // The progress line is taken away first, so that the warnings do not run into it.
    progress.Erase();
    for (const std::string& line : musicxml::Gathered(warnings)) {
        std::cerr << file << ": warning: " << line << "\n";
    }
}

// The request, or a usage message in `problem`.
RunRequest ParseRun(std::vector<std::string> arguments, std::string& problem) {
    // Reads the words once from left to right and then checks how they fit together. The first
    // problem found is kept: the loop stops on it and each later check is skipped.
    RunRequest request;
    bool yes = false;
    bool no = false;
    // The table points into request and at the two locals, so one branch of the loop can set
    // whichever flag was named.
    const std::vector<std::pair<std::string, bool*>> flags{
        {"--all-groups", &request.allGroups},
        {"--overwrite", &request.overwrite},
        {"--voice2-in-layer1", &request.import.voiceTwoInLayerOne},
        {"--color-layers", &request.exportOptions.colorLayers},
        {"--quiet", &request.quiet},
        {"--timings", &request.timings},
        {"--yes", &yes},
        {"--no", &no},
    };
    std::vector<std::string> positional;
    for (std::size_t i = 0; i < arguments.size() && problem.empty(); ++i) {
        const std::string& argument = arguments[i];
        // Batch options are tried first and never reach passOn. The command line made for each
        // file therefore carries no output folder, and so runs as a single file.
        if (TakeBatchOption(arguments, i, request.batch, problem)) continue;
        auto flag = std::find_if(flags.begin(), flags.end(),
                                 [&](const auto& known) { return known.first == argument; });
        // Only the presence of a next word counts, so whatever follows an option is its value,
        // even when it begins with a dash.
        bool hasValue = i + 1 < arguments.size();
        if (flag != flags.end()) {
            *flag->second = true;
            request.passOn.push_back(argument);
        } else if ((argument == "-o" || argument == "--staves" || argument == "--measures" ||
                    argument == "--set") &&
                   !hasValue) {
            problem = "run: " + argument + " needs a value";
        } else if (argument == "-o") {
            // Not added to passOn, because RunEach gives each file an output of its own.
            request.output = arguments[++i];
        } else if (argument == "--staves") {
            request.staves = arguments[++i];
            // The reference argument was bound before i moved on, so it still names the option
            // while arguments[i] is now its value.
            request.passOn.insert(request.passOn.end(), {argument, request.staves});
        } else if (argument == "--measures") {
            request.measures = arguments[++i];
            request.passOn.insert(request.passOn.end(), {argument, request.measures});
        } else if (argument == "--set") {
            const std::string& setting = arguments[++i];
            request.passOn.insert(request.passOn.end(), {argument, setting});
            // The split is at the first equals sign, so "Text=a=b" sets the option "Text" to
            // "a=b". An empty value is allowed, an empty label is not.
            std::size_t equals = setting.find('=');
            if (equals == std::string::npos || equals == 0) {
                problem = "run: --set wants \"LABEL=VALUE\", not '" + setting + "'";
            } else {
                request.settings.emplace_back(setting.substr(0, equals),
                                              setting.substr(equals + 1));
            }
        } else if (argument.rfind("-", 0) == 0) {
            problem = "run: unknown option '" + argument + "'";
        } else {
            positional.push_back(argument);
        }
    }
    if (problem.empty() && yes && no) problem = "run takes --yes or --no, not both";
    // With just one of the two flags given, yes alone tells them apart: true for --yes, false for
    // --no.
    if (yes || no) request.answer = yes;
    bool several = !request.batch.outputFolder.empty();
    // The first positional word is the task and the rest are files, so fewer than two cannot make
    // a run.
    if (problem.empty() && positional.size() < 2) problem = "run needs GROUP/TASK and IN";
    if (problem.empty() && several && !request.output.empty()) {
        problem = "run: -o names one output, -d a folder for several: give one of them";
    }
    if (problem.empty() && !several && positional.size() > 2) {
        problem = "run: several files need -d OUTDIR";
    }
    if (problem.empty() && !several && request.output.empty()) problem = "run needs -o OUT";
    // Needed before positional is indexed, since after a problem it may hold fewer than two words.
    if (!problem.empty()) return request;
    request.task = positional[0];
    request.inputs.assign(positional.begin() + 1, positional.end());
    request.input = request.inputs.front();
    // For several files the outputs are not known yet; RunEach has OutputsIn work them out and
    // passes it the overwrite flag.
    if (several) return request;
    // Equal text settles the plain case, and SameFile is asked about two paths that are spelled
    // differently.
    if (!request.overwrite &&
        (request.input == request.output || musicxml::SameFile(request.input, request.output))) {
        problem = "run: the output is the input; add --overwrite to replace it";
    }
    return request;
}

// The form the user types for a task, which is also the form the lists print, so a printed line
// can be copied into a command.
std::string TaskName(const TreeTask& task) { return task.group + "/" + task.task; }

// Compares the whole "group/task" text without regard to ASCII case; the first match in tree order
// wins.
std::optional<TreeTask> FindTask(const std::vector<TreeTask>& tasks, const std::string& name) {
    for (const TreeTask& task : tasks) {
        if (SameName(TaskName(task), name)) return task;
    }
    return std::nullopt;
}

std::string TaskList(const std::vector<TreeTask>& tasks) {
    std::string list;
    for (const TreeTask& task : tasks) list += "\n  " + TaskName(task);
    return list;
}

// The selection a musician names; a range beyond the score is the user's mistake.
std::string Select(host::Finale& finale, const RunRequest& request) {
    // Staves count by their position in the host's staff order, from 1 to the number of staves. In
    // a score of four, "2-4" is accepted and "2-5" is refused with the limits in the message.
    int staves = static_cast<int>(finale.StaffOrder().size());
    int measures = finale.MeasureCount();
    if (staves == 0 || measures == 0) return "the score has no music to select";
    // Both ranges begin as the whole score, so leaving out one option limits the selection only in
    // the other direction.
    std::pair<int, int> slots{1, staves};
    std::pair<int, int> bars{1, measures};
    if (!request.staves.empty()) {
        auto range = ParseRange(request.staves);
        if (!range || range->second > staves) {
            return "run: --staves wants A or A-B within 1-" + std::to_string(staves);
        }
        slots = *range;
    }
    if (!request.measures.empty()) {
        auto range = ParseRange(request.measures);
        if (!range || range->second > measures) {
            return "run: --measures wants A or A-B within 1-" + std::to_string(measures);
        }
        bars = *range;
    }
    finale.Select(host::Region::Measures(slots.first, slots.second, bars.first, bars.second));
    return "";
}

std::string ApplySettings(const WindowUser& user, const RunRequest& request) {
    for (const auto& [label, value] : request.settings) {
        // The options are read again for each setting, because setting one may change what the
        // window shows or holds. An option that appears only after another is set must therefore
        // come later on the command line.
        std::vector<ShownOption> options = user.Options();
        auto option = std::find_if(options.begin(), options.end(),
                                   [&](const ShownOption& o) { return SameName(o.name, label); });
        if (option == options.end()) {
            std::string names;
            for (const ShownOption& o : options) names += "\n  " + o.name;
            return "run: " + request.task + " has no option '" + label +
                   "'; its options are:" + names;
        }
        // An empty string means the value was taken; anything else describes what the option takes
        // and completes the message.
        std::string refused = user.Set(*option, value);
        if (!refused.empty()) {
            return "run: '" + value + "' is no value of " + option->name + "; it takes " + refused;
        }
    }
    return "";
}

// A refusal of the host is the plug-in's fault, never the user's; nothing is written after one.
bool ReportViolations() {
    // True when there was at least one refused call. The callers then return 70 in place of
    // whatever status the run had reached.
    const host::Finale& finale = host::Finale::Instance();
    if (finale.ProtocolViolations() == 0) return false;
    std::cerr << "zklamello: the host refused " << finale.ProtocolViolations()
              << " calls of the plug-in:\n";
    for (const std::string& line : finale.ViolationLog()) std::cerr << "  " << line << "\n";
    return true;
}

bool IsQuestion(const win32standin::MessageBoxRecord& box) {
    // The type also carries bits for the icon and the default button, and the mask leaves just the
    // kind of buttons. A box with Yes, No and Cancel is not counted as a question.
    return (box.type & MB_TYPEMASK) == MB_YESNO;
}

// Turns what the window did into an exit status. The order of the tests is the rule: a question
// without an answer, then a No, then a change to the score, then a plain message, and last nothing
// at all. A message shown beside a real change still gives 0, while the same message without a
// change gives 4.
int Outcome(const RunRequest& request, bool applied) {
    const auto& boxes = win32standin::MessageBoxesShown();
    bool declined = false;
    for (const auto& box : boxes) {
        std::cerr << win32standin::Narrow(box.caption) << ": " << win32standin::Narrow(box.text)
                  << "\n";
        if (!IsQuestion(box)) continue;
        if (!request.answer) {
            std::cerr
                << "zklamello: the plug-in asks the question above; answer it with --yes or --no\n";
            return Refused;
        }
        // One No among several questions is enough to make the run count as declined.
        declined = declined || box.answer != IDYES;
    }
    if (declined) return Refused;
    if (applied) return Applied;
    if (!boxes.empty()) return Refused;
    std::cerr << "zklamello: " << request.task << " changed nothing"
              << (win32standin::Beeps().empty() ? "" : " (the plug-in beeped)") << "\n";
    return ChangedNothing;
}

// A score and the selection in it for `tasks`: "IN [--staves A[-B]] [--measures A[-B]]".
std::string TakeSelection(const std::vector<std::string>& arguments, RunRequest& request) {
    // A second file name is refused because input is already filled, and so is a --staves or
    // --measures that ends the line without a value.
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if ((argument == "--staves" || argument == "--measures") && i + 1 < arguments.size()) {
            (argument == "--staves" ? request.staves : request.measures) = arguments[++i];
        } else if (request.input.empty() && argument.rfind("-", 0) != 0) {
            request.input = argument;
        } else {
            return "tasks takes --all-groups, --json and a score with --staves and --measures";
        }
    }
    if (request.input.empty() && !(request.staves + request.measures).empty())
        return "tasks: --staves and --measures select in a score; name it";
    return "";
}

int ListAllTasks(std::vector<std::string> arguments) {
    bool allGroups = TakeFlag(arguments, "--all-groups");
    bool json = TakeFlag(arguments, "--json");
    RunRequest selection;
    std::string problem = TakeSelection(arguments, selection);
    if (!problem.empty()) return UsageError(problem);
    host::Finale& finale = host::Finale::Instance();
    finale.NewDocument();
    win32standin::ResetDesktop();
    // Some options are the selection's own: the percussion tasks list its note types.
    TemporaryFolder noteNames;
    if (!selection.input.empty()) {
        selection.import.noteNameFolder = noteNames.Path();
        musicxml::ImportFile(finale, selection.input, selection.import);
        problem = Select(finale, selection);
        if (!problem.empty()) return UsageError(problem);
    }
    // The window opens only after the score is read and selected, so that it shows the options for
    // that selection.
    PluginSession session(allGroups);
    WindowUser user(PluginSession::Dialog());
    if (json) {
        std::cout << CatalogueJson(user);
        return Applied;
    }
    for (const TreeTask& task : user.Tasks()) {
        // The options on show belong to the chosen task, so each task has to be chosen before its
        // options are read.
        user.Choose(task);
        std::cout << TaskName(task) << "\n";
        PrintOptions(user.Options());
    }
    return Applied;
}

// The task chosen in the window and its options set; a usage message when one is not there.
std::string ChooseTask(const WindowUser& user, const RunRequest& request) {
    // The tree holds just what this window offers, so a task of a flagged group is found only when
    // the session was opened with --all-groups.
    std::vector<TreeTask> tasks = user.Tasks();
    std::optional<TreeTask> task = FindTask(tasks, request.task);
    if (!task) return "run: no task '" + request.task + "'; the tasks are:" + TaskList(tasks);
    user.Choose(*task);
    return ApplySettings(user, request);
}

// The window with the task chosen, its options set and Apply pressed: the run's status.
int ApplyInWindow(host::Finale& finale, const RunRequest& request, ProgressLine& progress) {
    PluginSession session(request.allGroups);
    WindowUser user(PluginSession::Dialog());
    std::string problem = ChooseTask(user, request);
    if (!problem.empty()) {
        progress.Erase();
        return UsageError(problem);
    }

    // The answers are queued before Apply is pressed, because the boxes come up during that call.
    // Without --yes or --no nothing is queued, and Outcome reports the open question.
    for (int i = 0; request.answer && i < QueuedAnswers; ++i) {
        win32standin::QueueMessageBoxAnswer(*request.answer ? IDYES : IDNO);
    }
    ScoreCounts before = CountStaves(finale);
    // A longer undo list is the sign that the task changed the score. If it held no entries before
    // and one after, the run counts as applied; if the length is the same, it does not.
    std::size_t edits = finale.UndoNames().size();
    user.PressApply();
    progress.Erase();
    int status = Outcome(request, finale.UndoNames().size() > edits);
    if (status == Applied) std::cout << DescribeChanges(before, CountStaves(finale));
    return status;
}

// The task and its options are the same for every file: a mistake in them is reported once,
// from a window over an empty score, before any file is read.
int CheckTask(const RunRequest& request) {
    // Chooses the task and sets its options but never presses Apply. The result is either 0 or the
    // usage status.
    host::Finale& finale = host::Finale::Instance();
    finale.NewDocument();
    win32standin::ResetDesktop();
    PluginSession session(request.allGroups);
    WindowUser user(PluginSession::Dialog());
    std::string problem = ChooseTask(user, request);
    return problem.empty() ? Applied : UsageError(problem);
}

int RunEach(const RunRequest& request) {
    std::string problem;
    // The outputs stand in the same order as the inputs, and the loop below pairs them by index.
    std::vector<std::string> outputs =
        OutputsIn(request.batch.outputFolder, request.inputs, request.overwrite, problem);
    if (!problem.empty()) return UsageError("run: " + problem);
    // The result is held back until the violations have been looked at, since a broken host rule
    // outranks a usage mistake.
    int checked = CheckTask(request);
    if (ReportViolations()) return InternalError;
    if (checked != Applied) return checked;
    Batch batch{BatchCommand::Run, request.batch.outputFolder, {}, request.batch.jobs};
    for (std::size_t i = 0; i < request.inputs.size(); ++i) {
        BatchFile file{request.inputs[i], outputs[i], {"run", request.task, request.inputs[i]}};
        file.arguments.insert(file.arguments.end(), {"-o", outputs[i]});
        file.arguments.insert(file.arguments.end(), request.passOn.begin(), request.passOn.end());
        batch.files.push_back(file);
    }
    return RunBatch(batch);
}

}  // namespace

int ListTasks(std::vector<std::string> arguments) {
    // The session ends inside this call, so the check that follows also sees calls refused while
    // the plug-in was closing down.
    int status = ListAllTasks(std::move(arguments));
    return ReportViolations() ? InternalError : status;
}

int RunTask(std::vector<std::string> arguments) {
    std::string problem;
    RunRequest request = ParseRun(std::move(arguments), problem);
    if (!problem.empty()) return UsageError(problem);
    if (!request.batch.outputFolder.empty()) return RunEach(request);

    using Clock = std::chrono::steady_clock;
    Clock::time_point started = Clock::now();
    host::Finale& finale = host::Finale::Instance();
    finale.NewDocument();
    win32standin::ResetDesktop();
    // The percussion maps' note names, which Finale keeps beside its program.
    TemporaryFolder noteNames;
    // The folder lasts until RunTask returns, and so through the import, the task and the export.
    request.import.noteNameFolder = noteNames.Path();
    ProgressLine progress;
    std::string step = "reading " + request.input;
    progress.Show(step);
    // The reporter has to be in the options before the import starts, as they are handed over with
    // that call.
    request.import.progress = progress.Reporter(step);
    // The import runs while the arguments are evaluated, so the warnings are printed once reading
    // is over.
    PrintWarnings(request, request.input,
                  musicxml::ImportFile(finale, request.input, request.import), progress);
    progress.Show("running " + request.task + " on " + request.input);
    // The selection is made before ApplyInWindow opens the window, whose options can depend on it.
    problem = Select(finale, request);
    if (!problem.empty()) {
        progress.Erase();
        return UsageError(problem);
    }

    Clock::time_point read = Clock::now();
    int status = ApplyInWindow(finale, request, progress);
    // Checked ahead of the status and before the export, so a run in which the host refused a call
    // leaves OUT unwritten.
    if (ReportViolations()) return InternalError;
    // Only an applied task goes on to the export; a refusal or a run without changes ends here
    // with its own status.
    if (status != Applied) return status;
    Clock::time_point applied = Clock::now();
    step = "writing " + request.output;
    progress.Show(step);
    request.exportOptions.progress = progress.Reporter(step);
    musicxml::Warnings warnings;
    musicxml::ExportFile(finale, request.output, warnings, request.exportOptions);
    PrintWarnings(request, request.output, warnings, progress);
    // Printing warnings may have erased the line, so the step is shown once more, as one of one.
    progress.Show(step, 1, 1);
    if (request.timings) {
        auto seconds = [](Clock::duration span) {
            return std::chrono::duration<double>(span).count();
        };
        // The task's share covers the whole of ApplyInWindow, with opening and closing the
        // plug-in, and not just the press of Apply.
        std::cerr << "zklamello: timings: read " << seconds(read - started) << " s, task "
                  << seconds(applied - read) << " s, write " << seconds(Clock::now() - applied)
                  << " s\n";
    }
    return Applied;
}

}  // namespace cli
