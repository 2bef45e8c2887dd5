/*
 * Runs a local web server through which a browser opens a MusicXML score, runs tasks on it, steps
 * through its versions and downloads the result. Start-up parses the options, reads the page and
 * the task list into memory, binds the port and then listens until a signal or an error ends it. A
 * request passes the host and origin check, is routed, finds its score by id and takes that
 * score's lock. Child processes do the work on files; their exit status and standard error text
 * become the JSON reply, and a successful task adds a version to the score.
 */
#include "cli/serve.h"

#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iostream>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "cli/servechild.h"
#include "cli/servescores.h"
#include "cli/windowuser.h"

// Handed on to the browser's launcher, which gets the same environment as this process.
extern char** environ;

namespace cli {

// The defaults named in this text are set in ServeOptions, and nothing ties the two together, so
// change both at once.
const char* const ServeHelp =
    "  serve [--port N] [--open] a page at http://127.0.0.1:N/ (default 8040) to open a score,\n"
    "      [--timeout SECONDS]   run a task on a selection and see it before and after; a task\n"
    "      [--max-upload MB]     that runs longer than the timeout (default 300) is cancelled;\n"
    "      [--address A]         uploads up to MB megabytes (default 100); --open opens the page\n"
    "                            in the browser; --address listens on another address than\n"
    "                            127.0.0.1, which lets other machines in: only on a network you\n"
    "                            trust\n";

namespace {

using nlohmann::json;

// These three are what Serve returns to the shell; the Run statuses below are what a child returns
// to this server.
constexpr int Success = 0;
constexpr int Usage = 64;
constexpr int InternalError = 70;
// The statuses of `zklamello run`, as its help lists them.
constexpr int RunApplied = 0;
constexpr int RunChangedNothing = 3;
constexpr int RunRefused = 4;
constexpr int RunUsage = 64;
constexpr int RunBrokeRules = 70;
constexpr int HttpBadRequest = 400;
constexpr int HttpForbidden = 403;
constexpr int HttpNotFound = 404;
constexpr int HttpConflict = 409;
constexpr int HttpTooLarge = 413;
constexpr int HttpUnprocessable = 422;
constexpr int HttpInternal = 500;
constexpr int HttpTimeout = 504;
// Longer than any label or edit text of the window.
constexpr std::size_t MaximumValue = 256;
// Checked on the whole object before CheckSettings looks at a single label.
constexpr std::size_t MaximumSettings = 32;
// Opening and downloading a score read and write it and run no task.
constexpr std::chrono::seconds ConversionLimit{300};
// The parentheses capture the id, which WithScore reads as matches[1]. Route appends suffixes such
// as "/undo" to this text, so it must stay a pattern that can be extended at its end.
constexpr const char* ScorePattern = R"(/api/scores/([0-9a-f]{32}))";

// The values here hold for each option that is not given. The upload limit is kept in bytes, 100
// << 20 being 104857600, and the timeout in milliseconds, so that fractions of a second survive.
struct ServeOptions {
    std::string address = "127.0.0.1";
    int port = 8040;
    bool open = false;
    std::chrono::milliseconds timeout{300000};
    std::size_t maximumUpload = 100u << 20;
};

// Returns the exit status, so that a caller can print the message and leave in one statement.
int UsageError(const std::string& what) {
    std::cerr << "zklamello: " << what << "\n(see 'zklamello help')\n";
    return Usage;
}

// Takes the text only if the whole of it is a finite number. from_chars ignores the locale and
// accepts no leading space or plus sign; the comparison with the end refuses "80x", and isfinite
// refuses "inf" and "nan", which from_chars itself would accept.
std::optional<double> Number(const std::string& text) {
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// The options, or a usage message in `problem`.
ServeOptions ParseServe(const std::vector<std::string>& arguments, std::string& problem) {
    ServeOptions options;
    // The loop ends at the first problem, so the message is about the earliest wrong argument. The
    // options returned with a problem are only partly filled and must not be used.
    for (std::size_t i = 0; i < arguments.size() && problem.empty(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--open") {
            options.open = true;
            continue;
        }
        bool valued = argument == "--port" || argument == "--timeout" ||
                      argument == "--max-upload" || argument == "--address";
        if (!valued) {
            problem = "serve: unexpected argument '" + argument + "'";
        } else if (i + 1 >= arguments.size()) {
            problem = "serve: " + argument + " needs a value";
        } else if (argument == "--address") {
            // The address is taken as it is; one that cannot be listened on comes to light when
            // Bind fails.
            options.address = arguments[++i];
        } else {
            std::optional<double> value = Number(arguments[++i]);
            // A port must be a whole number, so "80.5" is refused. Port 0 is allowed and makes
            // Bind take a free one.
            if (argument == "--port" && value && *value >= 0 && *value <= 65535 &&
                *value == std::floor(*value)) {
                options.port = static_cast<int>(*value);
            } else if (argument == "--timeout" && value && *value > 0 && *value <= 86400) {
                // Rounded to whole milliseconds: "1.5" becomes 1500.
                options.timeout = std::chrono::milliseconds(std::llround(*value * 1000));
            } else if (argument == "--max-upload" && value && *value > 0 && *value <= 4096) {
                // Fractions of a megabyte count: "0.5" becomes 524288 bytes.
                options.maximumUpload = static_cast<std::size_t>(*value * (1 << 20));
            } else {
                // The value was already stepped over by ++i, so arguments[i] is the value here and
                // argument still refers to the option's name.
                problem = "serve: '" + arguments[i] + "' is no value of " + argument;
            }
        }
    }
    return options;
}

// Gives nothing only when the file cannot be opened; an empty file gives an empty string, so
// callers can tell the two apart. Binary mode keeps the bytes of a compressed score unchanged.
std::optional<std::string> ReadWhole(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The flush before the test matters: without it the data could still sit in the buffer and a full
// disk would go unnoticed. A file that could not be opened also ends up as false, since writing to
// it fails.
bool WriteWhole(const std::filesystem::path& path, const std::string& data) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << data;
    return static_cast<bool>(file.flush());
}

// The page's files, read once at the start: requests name them from this list and nothing else.
struct PageFile {
    std::string type;
    std::string content;
};

std::map<std::string, PageFile> ReadPage(std::string& problem) {
    const std::filesystem::path web = ZK_WEB_DIR;
    // Each entry holds the route, the file and its content type. The two macros are paths fixed
    // when the program is built.
    const std::vector<std::tuple<std::string, std::filesystem::path, std::string>> files{
        {"/", web / "index.html", "text/html; charset=utf-8"},
        {"/serve.css", web / "serve.css", "text/css; charset=utf-8"},
        {"/serve.js", web / "serve.js", "text/javascript; charset=utf-8"},
        {"/verovio-toolkit-wasm.js", ZK_VEROVIO_TOOLKIT, "text/javascript; charset=utf-8"},
    };
    std::map<std::string, PageFile> page;
    for (const auto& [route, path, type] : files) {
        std::optional<std::string> content = ReadWhole(path);
        if (!content) {
            problem =
                "serve: cannot read " + path.string() +
                (route == "/verovio-toolkit-wasm.js" ? " (scripts/setup.sh installs it)" : "");
            // One unreadable file empties the whole page, so Serve stops instead of starting with
            // a part of it.
            return {};
        }
        page[route] = {type, *content};
    }
    return page;
}

// The texts of a child's standard error, one per line, without empty lines.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

std::string ReplacedAll(std::string text, const std::string& what, const std::string& by) {
    // An empty text is found at every position, and the loop below would never end.
    if (what.empty()) return text;
    for (std::size_t at = text.find(what); at != std::string::npos;
         at = text.find(what, at + by.size())) {
        text.replace(at, what.size(), by);
    }
    return text;
}

// A message of the command for the page: no program name, no hint at its help, no private path.
std::string CommandMessage(const std::string& errors, const Score& score) {
    std::string text;
    for (std::string line : Lines(errors)) {
        if (line.rfind("(see 'zklamello help')", 0) == 0) continue;
        // The prefixes are tried in this order, each once, so "zklamello: run: no such file" loses
        // both and becomes "no such file".
        for (const char* prefix : {"zklamello: ", "run: "}) {
            if (line.rfind(prefix, 0) == 0) line.erase(0, std::string(prefix).size());
        }
        text += (text.empty() ? "" : "\n") + line;
    }
    std::string folder = score.Folder().string();
    // The uploaded file's path must be replaced before the bare folder is removed, because the
    // second step would take away the very prefix that the first one looks for.
    text = ReplacedAll(text, folder + "/upload", score.Name());
    return ReplacedAll(text, folder + "/", "");
}

// The import's warnings, without the file name each line begins with.
std::vector<std::string> Warnings(const std::string& errors) {
    std::vector<std::string> warnings;
    for (const std::string& line : Lines(errors)) {
        std::size_t at = line.find(": warning: ");
        // The mark is 11 characters long, so "upload.xml: warning: no title" becomes "no title".
        // Lines without the mark are dropped.
        if (at != std::string::npos) warnings.push_back(line.substr(at + 11));
    }
    return warnings;
}

// The plug-in's message boxes as `run` prints them, "caption: text", a text going on over
// the lines that carry no caption.
json MessageBoxes(const std::string& errors) {
    json boxes = json::array();
    std::istringstream stream(errors);
    for (std::string line; std::getline(stream, line);) {
        // The command's own lines belong to no box. Empty lines are skipped only before the first
        // box; later ones are kept as blank lines within a text.
        if (line.rfind("zklamello: ", 0) == 0 || (line.empty() && boxes.empty())) continue;
        std::size_t colon = line.find(": ");
        // A caption is 1 to 40 characters with no full stop before the colon. "Transpose: 3 notes
        // moved." has one, while "Done. Note: check bar 2" is taken as running text. When there is
        // no full stop, find gives npos, which is greater than any colon's position.
        bool captioned =
            colon != std::string::npos && colon > 0 && colon <= 40 && line.find('.') > colon;
        // The first line opens a box even without a caption, with the caption left empty, so that
        // the branch below has a box to add to.
        if (captioned || boxes.empty()) {
            boxes.push_back({{"caption", captioned ? line.substr(0, colon) : ""},
                             {"text", captioned ? line.substr(colon + 2) : line}});
        } else {
            boxes.back()["text"] = boxes.back()["text"].get<std::string>() + "\n" + line;
        }
    }
    for (json& box : boxes) {
        std::string text = box["text"];
        // Takes off the trailing line breaks left by empty lines. For a text of nothing but line
        // breaks find_last_not_of gives npos, and npos + 1 wraps to 0, which leaves an empty text.
        box["text"] = text.substr(0, text.find_last_not_of('\n') + 1);
    }
    return boxes;
}

// `run --timings`: "zklamello: timings: read R s, task T s, write W s".
json Timings(const std::string& errors) {
    json timings = json::object();
    const std::string mark = "zklamello: timings: ";
    std::size_t at = errors.find(mark);
    // Without the mark the result is an empty object, not an error.
    if (at == std::string::npos) return timings;
    std::size_t start = at + mark.size();
    // Cuts out the rest of that one line. If no line break follows, npos minus start is still
    // larger than what remains, and substr stops at the end of the text.
    std::istringstream line(errors.substr(start, errors.find('\n', start) - start));
    std::string name;
    double seconds = 0;
    std::string unit;
    // Reads three words at a time. From "read 0.1 s, task 2.5 s" the first round takes "read", 0.1
    // and "s,", so the comma goes away with the unit. The loop ends at the first group that does
    // not fit.
    while (line >> name >> seconds >> unit) {
        if (!name.empty() && name.back() == ',') name.pop_back();
        timings[name] = seconds;
    }
    return timings;
}

void Reply(httplib::Response& response, int status, const json& body) {
    response.status = status;
    // Names, file contents and child output may hold bytes that are not UTF-8. By default dump
    // throws on those; with replace it writes the replacement character instead, so a reply can
    // still be sent.
    response.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace),
                         "application/json");
}

// Gives every refusal the same shape, an object with the single key "error", next to the HTTP
// status.
void Refuse(httplib::Response& response, int status, const std::string& message) {
    Reply(response, status, {{"error", message}});
}

// The part of a score's state that the page sees, sent after opening, undo, redo and a finished
// task. The position is an index into the versions: with three versions and position 1, both undo
// and redo are possible, and at position 0 there is nothing to undo.
json ScoreState(const Score& score) {
    json versions = json::array();
    for (const ScoreVersion& version : score.Versions()) {
        versions.push_back({{"task", version.task}, {"changes", version.changes}});
    }
    return {{"id", score.Id()},
            {"name", score.Name()},
            {"position", score.Position()},
            {"versions", versions},
            {"canUndo", score.Position() > 0},
            {"canRedo", score.Position() + 1 < score.Count()}};
}

// ".musicxml", ".xml" or ".mxl" from the name the musician's file had, else "".
std::string ScoreExtension(const std::string& name) {
    std::string extension = std::filesystem::path(name).extension().string();
    // Lower case first, so "Song.MXL" is accepted as ".mxl". The cast to unsigned char is needed
    // because tolower is undefined for negative values other than EOF.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const char* known : {".musicxml", ".xml", ".mxl"}) {
        if (extension == known) return extension;
    }
    return "";
}

// The name without folders or characters that a header or a file system would mind.
std::string PlainName(const std::string& name) {
    // Only the last part of the path is kept; some clients send folders along with the name.
    std::string plain = std::filesystem::path(name).filename().string();
    for (char& c : plain) {
        bool fine = std::isalnum(static_cast<unsigned char>(c)) || c == ' ' || c == '-' ||
                    c == '_' || c == '.';
        if (!fine) c = '_';
    }
    // The end of the name is kept, not its beginning, so the extension survives the cut.
    if (plain.size() > 100) plain = plain.substr(plain.size() - 100);
    // A name that is empty or begins with a full stop gets "score" in front: ".xml" becomes
    // "score.xml".
    return plain.empty() || plain[0] == '.' ? "score" + plain : plain;
}

// Accepts nothing at all, which stands for no limit, or one or two numbers from 1 to 999999: "12"
// and "12-40" pass, while "0", "07" and "3-" do not.
bool Range(const std::string& text) {
    static const std::regex pattern(R"([1-9][0-9]{0,5}(-[1-9][0-9]{0,5})?)");
    return text.empty() || std::regex_match(text, pattern);
}

// What requests may ask of a task, from `tasks --json` with and without the flagged groups.
class Catalogue {
public:
    bool Load(std::chrono::milliseconds limit, const std::filesystem::path& scratch,
              std::string& problem) {
        // Loaded once before the server starts and only read afterwards, so requests on several
        // threads share the two lists without a lock.
        for (bool allGroups : {false, true}) {
            std::vector<std::string> arguments{"tasks", "--json"};
            if (allGroups) arguments.push_back("--all-groups");
            ChildOutcome listing = RunChild(arguments, scratch, limit);
            // With these arguments parse does not throw on bad text but gives a discarded value,
            // which is no array and so is caught by the test below.
            json tasks = json::parse(listing.output, nullptr, false);
            if (listing.status != 0 || !tasks.is_array()) {
                problem = "serve: the task list could not be read: " + listing.errors;
                return false;
            }
            (allGroups ? all_ : offered_) = tasks;
        }
        return true;
    }

    const json& Tasks(bool allGroups) const { return allGroups ? all_ : offered_; }

    // Looks for "group/task" in the list that allGroups selects; a task found only in the full
    // list is unknown without that flag. The pointer leads into the catalogue itself and holds
    // only while its lists stay unchanged.
    const json* Find(const std::string& name, bool allGroups) const {
        for (const json& task : Tasks(allGroups)) {
            if (task["group"].get<std::string>() + "/" + task["task"].get<std::string>() == name)
                return &task;
        }
        return nullptr;
    }

private:
    json offered_;
    json all_;
};

// An Apply as the page asks for it, checked before any child runs.
struct ApplyRequest {
    // The name as "group/task". Empty staves, measures or answer mean that the option is left off
    // the command line.
    std::string task;
    std::string staves;
    std::string measures;
    std::vector<std::pair<std::string, std::string>> settings;
    std::string answer;
    bool allGroups = false;
};

// Refuses control characters and DEL but lets bytes from 0x80 up pass, so UTF-8 text is accepted.
// The parameter must be unsigned: as a signed char those bytes would be negative and count as
// below 0x20.
bool Printable(const std::string& text) {
    return std::none_of(text.begin(), text.end(),
                        [](unsigned char c) { return c < 0x20 || c == 0x7F; });
}

// The settings in the window's order, for setting one control may change another.
std::string CheckSettings(const json& body, const json& task, ApplyRequest& request) {
    // The body must already be known to be an object, since value() throws on anything else. It
    // returns a copy, which this reference keeps alive to the end of the function.
    const json& settings = body.value("settings", json::object());
    if (!settings.is_object() || settings.size() > MaximumSettings)
        return "settings must be an object of option labels and values";
    // Collected beforehand so that a wrong label can be answered with the list of the right ones.
    std::string names;
    for (const json& option : task["options"]) names += "\n  " + option["name"].get<std::string>();
    for (const auto& [label, value] : settings.items()) {
        bool known = std::any_of(task["options"].begin(), task["options"].end(),
                                 [&](const json& option) { return option["name"] == label; });
        if (!known)
            return request.task + " has no option '" + label + "'; its options are:" + names;
        if (!value.is_string()) return "the value of '" + label + "' must be text";
        const std::string& text = value.get_ref<const std::string&>();
        // The size is counted in bytes, so letters outside ASCII use up the limit faster.
        if (text.size() > MaximumValue || !Printable(text))
            return "the value of '" + label + "' is too long or holds control characters";
    }
    // The order comes from the task's option list, because a JSON object here is sorted by key and
    // would give the labels alphabetically.
    for (const json& option : task["options"]) {
        std::string label = option["name"];
        if (settings.contains(label)) request.settings.emplace_back(label, settings[label]);
    }
    return "";
}

// The request, or why it is refused in `problem`.
ApplyRequest CheckApply(const std::string& body, const Catalogue& catalogue, std::string& problem) {
    ApplyRequest request;
    json parsed = json::parse(body, nullptr, false);
    if (!parsed.is_object()) {
        problem = "the request must be a JSON object";
        return request;
    }
    // A missing key gives an empty text. A value that is no text gives a control character, which
    // matches no task name, no range and no answer, so each check below refuses it without a type
    // test of its own.
    auto text = [&](const char* key) {
        const json& value = parsed.value(key, json(""));
        return value.is_string() ? value.get<std::string>() : std::string("\x01");
    };
    request.task = text("task");
    request.staves = text("staves");
    request.measures = text("measures");
    request.answer = text("answer");
    // Only the JSON value true turns this on; a 1 or a "yes" counts as false.
    request.allGroups = parsed.value("allGroups", json(false)) == json(true);
    const json* task = catalogue.Find(request.task, request.allGroups);
    if (task == nullptr) {
        std::string names;
        for (const json& known : catalogue.Tasks(request.allGroups))
            names +=
                "\n  " + known["group"].get<std::string>() + "/" + known["task"].get<std::string>();
        problem = "no task '" + request.task + "'; the tasks are:" + names;
    } else if (!Range(request.staves) || !Range(request.measures)) {
        problem = "staves and measures are numbers from 1, as A or A-B";
    } else if (request.answer != "" && request.answer != "yes" && request.answer != "no") {
        problem = "answer is yes or no";
    } else {
        // Comes last because it needs the task that was found; it fills request.settings and gives
        // an empty text when all is well.
        problem = CheckSettings(parsed, *task, request);
    }
    return request;
}

std::vector<std::string> RunArguments(const ApplyRequest& request, const Score& score,
                                      const std::filesystem::path& output) {
    // Builds the command line from a request that CheckApply has passed: the task is one from the
    // catalogue and the ranges have the checked form. The result goes to a new file, so the
    // current version stays as it is whatever the task does.
    std::vector<std::string> arguments{"run", request.task, score.Current().file.string(), "-o",
                                       output.string()};
    arguments.insert(arguments.end(), {"--color-layers", "--quiet", "--timings"});
    if (!request.staves.empty()) arguments.insert(arguments.end(), {"--staves", request.staves});
    if (!request.measures.empty())
        arguments.insert(arguments.end(), {"--measures", request.measures});
    // One --set for each setting, in the order that CheckSettings put them.
    for (const auto& [label, value] : request.settings)
        arguments.insert(arguments.end(), {"--set", label + "=" + value});
    if (!request.answer.empty()) arguments.push_back("--" + request.answer);
    if (request.allGroups) arguments.push_back("--all-groups");
    return arguments;
}

// Ties the routes to the scores in the store. Handlers run on the HTTP library's threads: the
// page, the catalogue and the options are only read there, and work on a score goes through its
// own lock. Bind must come before Listen, since the host check compares with the port that Bind
// found.
class Server {
public:
    Server(ServeOptions options, std::map<std::string, PageFile> page, Catalogue catalogue,
           ScoreStore& store)
        : options_(std::move(options)),
          page_(std::move(page)),
          catalogue_(std::move(catalogue)),
          store_(store) {
        // A form upload carries boundaries and headers besides the file, so 64 KiB are added. A
        // file of exactly the permitted size then gets through, and one slightly over it reaches
        // Open, which answers with a message of its own.
        http_.set_payload_max_length(options_.maximumUpload + (1 << 16));
        http_.set_pre_routing_handler(
            [this](const httplib::Request& request, httplib::Response& response) {
                return Guard(request, response);
            });
        Route();
    }

    int Bind() {
        // With port 0 the system chooses, and the number it chose is returned; a negative result
        // means that the address could not be bound.
        port_ = options_.port == 0
                    ? http_.bind_to_any_port(options_.address)
                    : (http_.bind_to_port(options_.address, options_.port) ? options_.port : -1);
        return port_;
    }

    // Blocks until Stop is called from another thread or the listening fails.
    bool Listen() { return http_.listen_after_bind(); }
    void Stop() { http_.stop(); }

private:
    // DNS rebinding and pages of other sites: only this server's own names, by its own port.
    httplib::Server::HandlerResponse Guard(const httplib::Request& request,
                                           httplib::Response& response) {
        std::set<std::string> hosts;
        for (const std::string& name : {std::string("127.0.0.1"), std::string("localhost"),
                                        std::string("[::1]"), options_.address}) {
            // The port belongs to the comparison: on port 8040 the Host "localhost:8040" is known
            // and "localhost:9000" is not.
            hosts.insert(name + ":" + std::to_string(port_));
        }
        std::string host = request.get_header_value("Host");
        std::string origin = request.get_header_value("Origin");
        bool hostKnown = hosts.count(host) > 0;
        bool originKnown = !request.has_header("Origin") ||
                           (origin.rfind("http://", 0) == 0 && hosts.count(origin.substr(7)) > 0);
        response.set_header("X-Content-Type-Options", "nosniff");
        response.set_header("X-Frame-Options", "DENY");
        // The same address of a view gives other content after a task or an undo, so a stored copy
        // would be out of date.
        response.set_header("Cache-Control", "no-store");
        // Unhandled lets the library go on to the routes; Handled, below, ends the request with
        // the refusal already written.
        if (hostKnown && originKnown) return httplib::Server::HandlerResponse::Unhandled;
        Refuse(response, HttpForbidden,
               hostKnown ? "requests from other sites are refused"
                         : "requests for another host name than this server's are refused");
        return httplib::Server::HandlerResponse::Handled;
    }

    void Route() {
        for (const auto& [route, file] : page_) {
            // The handler keeps a reference to the entry in page_, so the map must not be changed
            // once the routes are set.
            http_.Get(route, [&file = file](const httplib::Request&, httplib::Response& response) {
                response.set_content(file.content, file.type.c_str());
            });
        }
        // Browsers ask for it on their own; the page has none.
        http_.Get("/favicon.ico", [](const httplib::Request&, httplib::Response& response) {
            response.status = 204;
        });
        http_.Get(
            "/api/tasks", [this](const httplib::Request& request, httplib::Response& response) {
                Reply(response, 200, catalogue_.Tasks(request.get_param_value("allGroups") == "1"));
            });
        http_.Post("/api/scores", [this](const httplib::Request& request,
                                         httplib::Response& response) { Open(request, response); });
        std::string score = ScorePattern;
        http_.Get(score, [this](const httplib::Request& request, httplib::Response& response) {
            WithScore(request, response, false,
                      [&](Score& found) { Reply(response, 200, ScoreState(found)); });
        });
        http_.Delete(score, [this](const httplib::Request& request, httplib::Response& response) {
            // Exclusive, so a score cannot be closed while a task is running on it; the page then
            // gets a conflict.
            WithScore(request, response, true, [&](Score& found) {
                store_.Close(found.Id());
                Reply(response, 200, json::object());
            });
        });
        http_.Get(score + "/tasks",
                  [this](const httplib::Request& request, httplib::Response& response) {
                      WithScore(request, response, true,
                                [&](Score& found) { SelectionTasks(request, response, found); });
                  });
        http_.Get(score + "/view",
                  [this](const httplib::Request& request, httplib::Response& response) {
                      View(request, response);
                  });
        http_.Get(score + "/download",
                  [this](const httplib::Request& request, httplib::Response& response) {
                      WithScore(request, response, true,
                                [&](Score& found) { Download(request, response, found); });
                  });
        http_.Post(score + "/apply",
                   [this](const httplib::Request& request, httplib::Response& response) {
                       WithScore(request, response, true,
                                 [&](Score& found) { Apply(request, response, found); });
                   });
        // undo is captured by value, because the handler runs long after this loop variable is
        // gone.
        for (const bool undo : {true, false}) {
            http_.Post(score + (undo ? "/undo" : "/redo"),
                       [this, undo](const httplib::Request& request, httplib::Response& response) {
                           WithScore(request, response, true, [&](Score& found) {
                               if (!(undo ? found.Undo() : found.Redo())) {
                                   Refuse(response, HttpConflict,
                                          undo ? "there is nothing to undo"
                                               : "there is nothing to redo");
                                   return;
                               }
                               Reply(response, 200, ScoreState(found));
                           });
                       });
        }
    }

    // Runs `work` on the score the path names; `exclusive` work waits for no other task.
    template <typename Work>
    void WithScore(const httplib::Request& request, httplib::Response& response, bool exclusive,
                   Work work) {
        // The shared pointer keeps the score alive until the work is done, even when that work
        // closes it in the store. It is declared before the lock, so the lock is released first.
        std::shared_ptr<Score> score = store_.Find(request.matches[1]);
        if (score == nullptr) {
            Refuse(response, HttpNotFound, "no such score; open it again");
            return;
        }
        std::unique_lock busy(score->Work(), std::try_to_lock);
        // Exclusive work is turned away at once with a conflict, so a second click on Apply does
        // not queue up another run. Other work, such as a view, waits below until the running task
        // ends.
        if (exclusive && !busy.owns_lock()) {
            Refuse(response, HttpConflict, "a task is running on this score; wait for it to end");
            return;
        }
        if (!exclusive && !busy.owns_lock()) busy.lock();
        work(*score);
    }

    void Open(const httplib::Request& request, httplib::Response& response) {
        if (!request.has_file("score")) {
            Refuse(response, HttpBadRequest, "send the score as the form field 'score'");
            return;
        }
        const httplib::MultipartFormData& upload = request.get_file_value("score");
        std::string extension = ScoreExtension(upload.filename);
        if (extension.empty()) {
            Refuse(response, HttpBadRequest,
                   "'" + PlainName(upload.filename) +
                       "' is no MusicXML file (.musicxml, .xml, .mxl)");
            return;
        }
        if (upload.content.size() > options_.maximumUpload) {
            Refuse(response, HttpTooLarge,
                   "the score is larger than " + std::to_string(options_.maximumUpload >> 20) +
                       " MB");
            return;
        }
        std::shared_ptr<Score> score = store_.Open(PlainName(upload.filename));
        std::filesystem::path original =
            score == nullptr ? "" : score->Folder() / ("upload" + extension);
        // The file is stored as "upload" with its checked extension, so the name sent by the
        // browser is not used as a path. From here on each failure closes the score again, or its
        // folder would stay behind without anyone knowing the id.
        if (score == nullptr || !WriteWhole(original, upload.content)) {
            if (score != nullptr) store_.Close(score->Id());
            Refuse(response, HttpInternal, "the score could not be kept");
            return;
        }
        std::filesystem::path first = score->NextFile();
        ChildOutcome reading =
            RunChild({"convert", "--color-layers", original.string(), "-o", first.string()},
                     score->Scratch(), ConversionLimit);
        if (reading.status != 0) {
            std::string message = reading.timedOut ? "reading the score took too long"
                                                   : CommandMessage(reading.errors, *score);
            store_.Close(score->Id());
            Refuse(response, reading.timedOut ? HttpTimeout : HttpUnprocessable, message);
            return;
        }
        // The conversion ran without the lock, as the id only goes out with the reply below.
        std::unique_lock busy(score->Work());
        // The first version has no task and no changes; it is the one that undo ends at.
        score->Add({first, "", {}});
        json state = ScoreState(*score);
        state["warnings"] = Warnings(reading.errors);
        Reply(response, 201, state);
    }

    // The catalogue as the window shows it for a selection of the current version: the
    // percussion tasks offer the note types of the staves selected.
    void SelectionTasks(const httplib::Request& request, httplib::Response& response,
                        Score& score) {
        std::string staves = request.get_param_value("staves");
        std::string measures = request.get_param_value("measures");
        if (!Range(staves) || !Range(measures)) {
            Refuse(response, HttpBadRequest, "staves and measures are numbers from 1, as A or A-B");
            return;
        }
        // Asks a child about the current file, since the answer depends on the notes in the
        // selection. Apply does not use this list but checks against the catalogue loaded at the
        // start.
        std::vector<std::string> arguments{"tasks", "--json", score.Current().file.string()};
        if (request.get_param_value("allGroups") == "1") arguments.push_back("--all-groups");
        if (!staves.empty()) arguments.insert(arguments.end(), {"--staves", staves});
        if (!measures.empty()) arguments.insert(arguments.end(), {"--measures", measures});
        ChildOutcome listing = RunChild(arguments, score.Scratch(), ConversionLimit);
        json tasks = json::parse(listing.output, nullptr, false);
        if (listing.status == 0 && tasks.is_array()) {
            Reply(response, 200, tasks);
        } else {
            // A usage error of the child means that the selection was at fault, so it is reported
            // as a bad request; anything else counts as an internal error.
            Refuse(response, listing.status == RunUsage ? HttpBadRequest : HttpInternal,
                   CommandMessage(listing.errors, score));
        }
    }

    void View(const httplib::Request& request, httplib::Response& response) {
        WithScore(request, response, false, [&](Score& score) {
            std::size_t position = score.Position();
            if (request.has_param("version")) {
                std::optional<double> asked = Number(request.get_param_value("version"));
                // The bounds are tested before the number is used as an index; without a version
                // parameter the current position is shown.
                if (!asked || *asked < 0 || *asked >= static_cast<double>(score.Count())) {
                    Refuse(response, HttpNotFound, "no such version of the score");
                    return;
                }
                position = static_cast<std::size_t>(*asked);
            }
            std::optional<std::string> content = ReadWhole(score.Versions()[position].file);
            if (!content) {
                Refuse(response, HttpInternal, "the score's file is gone");
                return;
            }
            response.set_content(*content, "application/vnd.recordare.musicxml");
        });
    }

    // The current version as the musician's own score: the layer colours are the page's only.
    void Download(const httplib::Request& request, httplib::Response& response, Score& score) {
        // Any other format, or none, gives the uncompressed file.
        bool compressed = request.get_param_value("format") == "mxl";
        std::filesystem::path file =
            score.Scratch() / (compressed ? "download.mxl" : "download.musicxml");
        ChildOutcome writing =
            RunChild({"convert", "--quiet", score.Current().file.string(), "-o", file.string()},
                     score.Scratch(), ConversionLimit);
        // Read into memory before the file is removed. The name in the scratch folder is fixed,
        // which works because downloads hold the score's lock and so never overlap on one score.
        std::optional<std::string> content = writing.status == 0 ? ReadWhole(file) : std::nullopt;
        std::error_code ignored;
        std::filesystem::remove(file, ignored);
        if (!content) {
            Refuse(response, HttpInternal,
                   "the score could not be written: " + CommandMessage(writing.errors, score));
            return;
        }
        std::string stem = std::filesystem::path(score.Name()).stem().string();
        // The position tells downloads of different versions apart: "song.musicxml" for the opened
        // score and "song-2.musicxml" after two tasks.
        std::string name = stem +
                           (score.Position() > 0 ? "-" + std::to_string(score.Position()) : "") +
                           (compressed ? ".mxl" : ".musicxml");
        response.set_header("Content-Disposition", "attachment; filename=\"" + name + "\"");
        response.set_content(*content, compressed ? "application/vnd.recordare.musicxml"
                                                  : "application/vnd.recordare.musicxml+xml");
    }

    void Apply(const httplib::Request& request, httplib::Response& response, Score& score) {
        std::string problem;
        ApplyRequest apply = CheckApply(request.body, catalogue_, problem);
        if (!problem.empty()) {
            Refuse(response, HttpBadRequest, problem);
            return;
        }
        // The task writes here, and the file becomes a version only through Add below, when the
        // run reports success.
        std::filesystem::path output = score.NextFile();
        ChildOutcome run =
            RunChild(RunArguments(apply, score, output), score.Scratch(), options_.timeout);
        // Sent with each outcome that is answered with status 200, so the page can show the
        // plug-in's messages even when nothing was applied.
        json body{{"seconds", run.seconds}, {"messages", MessageBoxes(run.errors)}};
        std::string message = CommandMessage(run.errors, score);
        if (run.timedOut) {
            std::error_code ignored;
            // A cancelled task may have left half a file; failure to remove it is ignored because
            // the timeout is what gets reported.
            std::filesystem::remove(output, ignored);
            Refuse(response, HttpTimeout,
                   apply.task + " ran longer than " +
                       std::to_string(options_.timeout.count() / 1000.0).substr(0, 5) +
                       " seconds and was cancelled; the score is as it was");
            return;
        }
        // Applied, unchanged, question and refused are normal ends of a task and are answered with
        // status 200, told apart by "outcome". The other cases are errors and return from within
        // the switch.
        switch (run.status) {
            case RunApplied:
                // The lines that the task wrote to standard output become the version's list of
                // changes.
                score.Add({output, apply.task, Lines(run.output)});
                body["outcome"] = "applied";
                body["timings"] = Timings(run.errors);
                break;
            case RunChangedNothing:
                body["outcome"] = "unchanged";
                body["notice"] = message;
                break;
            case RunRefused:
                body["outcome"] =
                    run.errors.find("answer it with --yes or --no") != std::string::npos
                        ? "question"
                        : "refused";
                break;
            case RunUsage:
                Refuse(response, HttpBadRequest, message);
                return;
            case RunBrokeRules:
                Refuse(response, HttpInternal, "the plug-in broke the host's rules:\n" + message);
                return;
            default:
                Refuse(response, HttpInternal,
                       message.empty() ? "the task did not finish" : message);
                return;
        }
        body["score"] = ScoreState(score);
        Reply(response, 200, body);
    }

    ServeOptions options_;
    std::map<std::string, PageFile> page_;
    Catalogue catalogue_;
    // Owned by Serve, which must keep it alive longer than this server.
    ScoreStore& store_;
    httplib::Server http_;
    // Stays -1 until Bind has succeeded or failed; the host check reads it on each request.
    int port_ = -1;
};

void OpenInBrowser(const std::string& address) {
    std::string program = "xdg-open";
    std::vector<std::string> texts{program, address};
    // The array points into the strings of texts, which must live until the call returns, and has
    // to end with a null pointer.
    std::vector<char*> argv{texts[0].data(), texts[1].data(), nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        std::cerr << "zklamello: could not open a browser; open " << address << "\n";
}

}  // namespace

int Serve(std::vector<std::string> arguments) {
    std::string problem;
    ServeOptions options = ParseServe(arguments, problem);
    if (!problem.empty()) return UsageError(problem);
    std::map<std::string, PageFile> page = ReadPage(problem);
    if (!problem.empty()) {
        std::cerr << "zklamello: " << problem << "\n";
        return InternalError;
    }
    ScoreStore store;
    Catalogue catalogue;
    // The page was read first because that is cheap and needs no folder. The problem stays empty
    // if the store is not ready, since Load is then not called, and the message falls back to a
    // text of its own.
    if (!store.Ready() || !catalogue.Load(ConversionLimit, store.Root(), problem)) {
        std::cerr << "zklamello: " << (problem.empty() ? "serve: no private folder" : problem)
                  << "\n";
        return InternalError;
    }

    // The signals end the server from a thread of their own, so the folder is always removed.
    sigset_t stopping;
    // Blocked before the watcher and the server's threads exist, because a new thread inherits the
    // mask. If a thread were left with the signals unblocked, one of them could end the process
    // there, past all clean-up.
    sigemptyset(&stopping);
    sigaddset(&stopping, SIGINT);
    sigaddset(&stopping, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopping, nullptr);

    Server server(options, std::move(page), std::move(catalogue), store);
    // Binding comes before the address is printed, so that with port 0 the real number is shown.
    int port = server.Bind();
    if (port < 0) {
        std::cerr << "zklamello: serve: cannot listen on " << options.address << ":" << options.port
                  << "\n";
        return InternalError;
    }
    if (options.address != "127.0.0.1" && options.address != "localhost") {
        std::cerr << "zklamello: warning: listening on " << options.address
                  << ", not only on this machine: anyone who reaches it can run tasks here\n";
    }
    std::string address =
        "http://" + std::string(options.address == "0.0.0.0" ? "127.0.0.1" : options.address) +
        ":" + std::to_string(port) + "/";
    // endl flushes, so a program reading this output through a pipe sees the address right away.
    std::cout << "zklamello serve: " << address << std::endl;
    if (options.open) OpenInBrowser(address);

    std::thread watcher([&] {
        int signal = 0;
        // Waits until one of the blocked signals arrives; as they are blocked, they are taken here
        // and do not end the process.
        sigwait(&stopping, &signal);
        server.Stop();
    });
    bool listened = server.Listen();
    // Wakes the watcher when the server ended on its own.
    pthread_kill(watcher.native_handle(), SIGTERM);
    // The watcher uses stopping and server by reference, so it must have ended before they are
    // destroyed. Destroying a thread that was not joined would also terminate the program.
    watcher.join();
    return listened ? Success : InternalError;
}

}  // namespace cli
