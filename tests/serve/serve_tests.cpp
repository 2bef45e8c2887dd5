// `zklamello serve` as the page uses it: scores opened, tasks applied through the window, undone
// and downloaded; and every request that the server must refuse.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "host/bytes.h"
#include "host/finale.h"
#include "host/frames.h"
#include "host/musicxml/export.h"
#include "host/musicxml/files.h"
#include "host/musicxml/import.h"
#include "host/score.h"
#include "tests/serve/servedserver.h"
#include "tests/support/casenames.h"
#include "tests/support/notesperlayer.h"

namespace fs = std::filesystem;
using ::PrintTo;
using nlohmann::json;

namespace {

// Upper: chords in layer 1 and a second layer; Lower: one layer.
constexpr const char* TwoStaves =
    "staff \"Upper\" | <C4 E4 G4>h <D4 F4>h L2: E3h F3h | C4w L2: G3w |\n"
    "staff \"Lower\" bass | C3w | D3w |";
// The staff split asks before it writes over the lower staff.
constexpr const char* ChordOverMusic = "staff \"Upper\" | <C4 E4>w |\nstaff \"Lower\" | G4h G4h |";

// Finale::Instance is shared by the whole test process, so each use starts a new document;
// otherwise music from an earlier call could end up in this export. The warnings are dropped.
std::string MusicXmlOf(const std::string& notation) {
    host::Finale& finale = host::Finale::Instance();
    finale.NewDocument();
    finale.Build(notation);
    musicxml::Warnings warnings;
    return musicxml::ExportScore(finale, warnings);
}

// Notes per staff and layer of a MusicXML text.
std::string NotesPerLayer(const std::string& xml) {
    // The result names staff, layer and note count, as in "1.1=3 2.1=2". The call below needs its
    // leading colons, because this function hides the global one of the same name.
    host::Finale& finale = host::Finale::Instance();
    finale.NewDocument();
    musicxml::ImportScore(finale, xml, "result", {});
    return ::NotesPerLayer(finale);
}

// The score of a compressed view, read as the bridge reads an .mxl file.
std::string Unzipped(const std::string& compressed) {
    // The process number keeps test processes that run side by side from sharing the file.
    fs::path file = fs::temp_directory_path() / ("zk-view-" + std::to_string(getpid()) + ".mxl");
    // The stream is a temporary, so it is closed and flushed at the end of this statement, before
    // the file is read back.
    std::ofstream(file, std::ios::binary) << compressed;
    std::string xml = musicxml::ReadScoreFile(file.string());
    fs::remove(file);
    return xml;
}

// A missing answer gives a null value and a body that is not JSON gives a discarded one, without
// an exception from the parser, so the caller's own checks report the failure.
json Body(const httplib::Result& result) {
    return result ? json::parse(result->body, nullptr, false) : json();
}

// The file travels in the form field "score". Its name matters too: the server checks the
// extension, quotes the name in errors and derives the download's name from it.
httplib::Result Upload(ServedServer& server, const std::string& content, const std::string& name) {
    httplib::MultipartFormDataItems items{{"score", content, name, "application/xml"}};
    return server.Client().Post("/api/scores", items);
}

// A score opened on the server; its identifier.
std::string Opened(ServedServer& server, const std::string& notation) {
    // This fixed name is the reason why the tests below expect downloads called "score".
    httplib::Result result = Upload(server, MusicXmlOf(notation), "score.musicxml");
    EXPECT_TRUE(result && result->status == 201) << (result ? result->body : "no answer");
    return Body(result).value("id", "");
}

// The request is any JSON value, not just an object, so a test can also send a bare string and see
// it refused.
httplib::Result Apply(ServedServer& server, const std::string& id, const json& request) {
    return server.Client().Post("/api/scores/" + id + "/apply", request.dump(), "application/json");
}

// One server for the tests that need nothing of their own: it starts once, with the task list.
class ServeTest : public ::testing::Test {
protected:
    // GoogleTest calls this once per suite. ServeRefusal inherits it and gets a server of its own
    // through the same pointer, which works because one suite is torn down before the next is set
    // up. Tests within a suite share the server, so each opens its own score.
    static void SetUpTestSuite() { server_ = new ServedServer(); }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }

    static httplib::Client& Client() { return server_->Client(); }
    // These members hide the free functions of the same names and supply the shared server; the
    // leading colons reach the free ones.
    static httplib::Result Upload(const std::string& content, const std::string& name) {
        return ::Upload(*server_, content, name);
    }
    static std::string Opened(const std::string& notation) { return ::Opened(*server_, notation); }
    static httplib::Result Apply(const std::string& id, const json& request) {
        return ::Apply(*server_, id, request);
    }

    static ServedServer* server_;
};

ServedServer* ServeTest::server_ = nullptr;

TEST_F(ServeTest, TheCatalogueIsTheWindowsWithDescriptionsAndOptions) {
    json tasks = Body(Client().Get("/api/tasks"));
    ASSERT_TRUE(tasks.is_array());
    // The key has the form "group/task", the same form in which an apply request names its task.
    std::map<std::string, json> named;
    for (const json& task : tasks)
        named[task["group"].get<std::string>() + "/" + task["task"].get<std::string>()] = task;
    ASSERT_TRUE(named.count("Staves/Split"));
    EXPECT_FALSE(named["Staves/Split"]["description"].get<std::string>().empty());
    bool hasOneLinePerStaff = false;
    // All choices of all options are searched, so the test does not depend on the order of the
    // options.
    for (const json& option : named["Staves/Split"]["options"]) {
        for (const json& choice : option["choices"])
            hasOneLinePerStaff |= choice == "One line per staff";
    }
    EXPECT_TRUE(hasOneLinePerStaff) << named["Staves/Split"].dump();
    // The window keeps the flagged group hidden unless asked.
    auto percussion = [](const json& list) {
        return std::any_of(list.begin(), list.end(),
                           [](const json& t) { return t["group"] == "Percussion Lines"; });
    };
    EXPECT_FALSE(percussion(tasks));
    EXPECT_TRUE(percussion(Body(Client().Get("/api/tasks?allGroups=1"))));
}

// The window lists the note types of the staves selected; the page asks for them per selection.
TEST_F(ServeTest, PercussionOptionsAreTheSelections) {
    std::string drums =
        musicxml::ReadScoreFile(std::string(ZK_CORPUS_DIR) + "/music21-demos-drum_sample.xml");
    httplib::Result opened = Upload(drums, "drums.xml");
    ASSERT_TRUE(opened && opened->status == 201) << (opened ? opened->body : "");
    std::string id = Body(opened)["id"];
    // Counts the choices of the first option of Percussion Lines/Add. A catalogue without that
    // task also gives 0, so only the check for more than 0 proves that the task is listed.
    auto noteTypes = [](const json& tasks) {
        for (const json& task : tasks) {
            if (task["group"] == "Percussion Lines" && task["task"] == "Add")
                return task["options"][0]["choices"].size();
        }
        return std::size_t{0};
    };
    EXPECT_EQ(noteTypes(Body(Client().Get("/api/tasks?allGroups=1"))), 0u)
        << "no score, no note types";
    EXPECT_GT(noteTypes(Body(Client().Get("/api/scores/" + id + "/tasks?allGroups=1&staves=1"))),
              0u);
    // A range that cannot be read and one that lies outside the score both give 400; the second
    // must also tell the bounds.
    EXPECT_EQ(Client().Get("/api/scores/" + id + "/tasks?staves=1-x")->status, 400);
    httplib::Result outside = Client().Get("/api/scores/" + id + "/tasks?staves=9");
    EXPECT_EQ(outside->status, 400);
    EXPECT_NE(outside->body.find("within 1-"), std::string::npos) << outside->body;
}

// Open, apply, undo, redo, apply over the undone step, download: the versions the page shows.
TEST_F(ServeTest, AppliesUndoesRedoesAndDownloads) {
    std::string id = Opened(TwoStaves);
    // Kept to compare byte for byte after the undo, and again as version 0 at the end.
    std::string original = Client().Get("/api/scores/" + id + "/view")->body;
    EXPECT_NE(Unzipped(original).find("color=\"#"), std::string::npos)
        << "the view shows layer colours";

    // Upper has 9 notes: 5 and 1 in layer 1, 2 and 1 in layer 2. Keeping the bottom line leaves
    // one note per chord, 3 in each layer, so 6 in all. Lower is not selected and keeps its 2,
    // which gives the "1.1=3 1.2=3 2.1=2" checked below.
    json applied = Body(Apply(id, {{"task", "Chord Lines/Keep"},
                                   {"staves", "1"},
                                   {"settings", {{"Keep line(s)", "Bottom line"}}}}));
    ASSERT_EQ(applied["outcome"], "applied") << applied.dump();
    for (const char* phase : {"read", "task", "write"})
        EXPECT_TRUE(applied["timings"][phase].is_number()) << phase;
    // Position 0 is the score as opened, and each applied task adds a version after it; the
    // changes are stored with the version that they led to.
    EXPECT_EQ(applied["score"]["position"], 1);
    ASSERT_EQ(applied["score"]["versions"][1]["changes"].size(), 1u) << applied.dump();
    EXPECT_NE(applied["score"]["versions"][1]["changes"][0].get<std::string>().find(
                  "staff 1 \"Upper\": notes 9 -> 6"),
              std::string::npos)
        << applied.dump();

    httplib::Result download = Client().Get("/api/scores/" + id + "/download");
    ASSERT_TRUE(download && download->status == 200);
    // The version's position is added to the name, here 1; a download of the score as opened has
    // no number.
    EXPECT_EQ(download->get_header_value("Content-Disposition"),
              "attachment; filename=\"score-1.musicxml\"");
    EXPECT_EQ(download->body.find("color=\"#"), std::string::npos)
        << "the colours are the page's only";
    EXPECT_EQ(NotesPerLayer(download->body), "1.1=3 1.2=3 2.1=2");

    // Undo moves the position back but keeps the later version, so redo can return to it.
    json undone = Body(Client().Post("/api/scores/" + id + "/undo"));
    EXPECT_EQ(undone["position"], 0);
    EXPECT_EQ(undone["canRedo"], true);
    EXPECT_EQ(Client().Get("/api/scores/" + id + "/view")->body, original);
    EXPECT_EQ(Body(Client().Post("/api/scores/" + id + "/redo"))["position"], 1);
    // The position is already at the last version, so there is nothing to redo and the server
    // answers with a conflict.
    EXPECT_EQ(Client().Post("/api/scores/" + id + "/redo")->status, 409);

    // Back at position 0, the next task works on the score as opened, and its result takes the
    // place of the undone version: 2 versions remain, not 3.
    Client().Post("/api/scores/" + id + "/undo");
    json other = Body(Apply(id, {{"task", "Chord Lines/Rotate"}, {"staves", "1"}}));
    ASSERT_EQ(other["outcome"], "applied") << other.dump();
    EXPECT_EQ(other["score"]["versions"].size(), 2u) << "the undone step is gone";
    EXPECT_EQ(other["score"]["canRedo"], false);
    EXPECT_EQ(Client().Get("/api/scores/" + id + "/view?version=0")->body, original);
}

TEST_F(ServeTest, ADownloadKeepsTheCompressedForm) {
    std::string id = Opened(TwoStaves);
    httplib::Result download = Client().Get("/api/scores/" + id + "/download?format=mxl");
    ASSERT_TRUE(download && download->status == 200);
    // An .mxl file is a ZIP archive, and those begin with the letters PK.
    EXPECT_EQ(download->body.substr(0, 2), "PK");
    EXPECT_EQ(download->get_header_value("Content-Disposition"),
              "attachment; filename=\"score.mxl\"");
}

// One request and its expected refusal. The message is looked for as a part of the body, so it
// needs to hold only the telling words.
struct Refusal {
    const char* name;
    json request;
    int status;
    const char* message;
};

// WithParamInterface adds just the parameter; TestWithParam would bring in a second
// ::testing::Test next to the one from ServeTest.
class ServeRefusal : public ServeTest, public ::testing::WithParamInterface<Refusal> {};

// A refusal leaves the score as it was.
TEST_P(ServeRefusal, SaysWhyAndKeepsTheScore) {
    const Refusal& c = GetParam();
    // Each case opens a new score, so position 0 at the end shows that this request added no
    // version.
    std::string id = Opened(TwoStaves);
    httplib::Result result = Apply(id, c.request);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, c.status) << result->body;
    EXPECT_NE(result->body.find(c.message), std::string::npos) << result->body;
    EXPECT_EQ(Body(Client().Get("/api/scores/" + id))["position"], 0);
}

// Status 400 marks requests that are wrong in themselves: unknown names, values or ranges. The
// last two cases are well formed and reach the plug-in, so they give 200 with its reason: three
// layers are marked where the swap takes two, and the score has no layer 3 to remove. The quoted
// JSON is matched as text, so its key order and lack of spaces count.
INSTANTIATE_TEST_SUITE_P(
    Cases, ServeRefusal,
    ::testing::Values(
        Refusal{"UnknownTask", {{"task", "Layers/Transmogrify"}}, 400, "Layers/Split from Voices"},
        // Never an option of the command line: a task is one of the catalogue's.
        Refusal{"TaskLikeAnOption", {{"task", "--overwrite"}}, 400, "no task '--overwrite'"},
        Refusal{"UnknownOption",
                {{"task", "Layers/Copy"}, {"settings", {{"Into", "2"}}}},
                400,
                "Overwrite existing contents"},
        Refusal{"UnknownValue",
                {{"task", "Layers/Copy"}, {"settings", {{"To layer", "5"}}}},
                400,
                "it takes 1 | 2 | 3 | 4"},
        Refusal{"SelectionOutside",
                {{"task", "Layers/Copy"}, {"staves", "2-3"}},
                400,
                "within 1-2"},
        Refusal{"SelectionNotANumber",
                {{"task", "Layers/Copy"}, {"measures", "1-x"}},
                400,
                "numbers from 1"},
        Refusal{"NotJson", "Layers/Copy", 400, "JSON object"},
        Refusal{
            "ACheckFails",
            {{"task", "Layers/Swap"}, {"settings", {{"Swap contents between", "1,2,3"}}}},
            200,
            R"({"caption":"Two Layers Required","text":"Please mark exactly 2 layers that should be swapped."})"},
        Refusal{"NothingToDo",
                {{"task", "Layers/Remove"}, {"settings", {{"Remove", "3"}}}},
                200,
                "changed nothing (the plug-in beeped)"}),
    CaseName{});

// The page asks the plug-in's question and applies again with the answer.
TEST_F(ServeTest, AQuestionIsAskedAndAnswered) {
    std::string id = Opened(ChordOverMusic);
    // Without an "answer" the task stops at the question and the score keeps its version. The
    // server is not left waiting: the next requests repeat the whole task with the answer added.
    json asked = Body(Apply(id, {{"task", "Staves/Split"}, {"staves", "1"}}));
    EXPECT_EQ(asked["outcome"], "question");
    EXPECT_EQ(asked["messages"][0]["caption"], "Overwrite Existing Music?") << asked.dump();
    EXPECT_EQ(asked["score"]["position"], 0);
    json declined = Body(Apply(id, {{"task", "Staves/Split"}, {"staves", "1"}, {"answer", "no"}}));
    EXPECT_EQ(declined["outcome"], "refused");
    EXPECT_EQ(declined["score"]["position"], 0);
    json answered = Body(Apply(id, {{"task", "Staves/Split"}, {"staves", "1"}, {"answer", "yes"}}));
    EXPECT_EQ(answered["outcome"], "applied") << answered.dump();
    // The two notes of the chord are now spread over the staves, one on each, and the lower
    // staff's two half notes have been overwritten.
    EXPECT_EQ(NotesPerLayer(Client().Get("/api/scores/" + id + "/download")->body), "1.1=1 2.1=1");
}

TEST_F(ServeTest, ABadFileIsRefusedWithItsName) {
    // The first 400 characters are XML that breaks off, under an accepted extension, so the
    // content is at fault and gives 422. The text file below is refused for its name with 400.
    httplib::Result truncated = Upload(MusicXmlOf(TwoStaves).substr(0, 400), "Truncated.musicxml");
    ASSERT_TRUE(truncated);
    EXPECT_EQ(truncated->status, 422);
    std::string message = Body(truncated).value("error", "");
    EXPECT_NE(message.find("Truncated.musicxml"), std::string::npos) << message;
    EXPECT_EQ(message.find(server_->Folder().string()), std::string::npos) << "no private path";
    httplib::Result notMusic = Upload("hello", "notes.txt");
    EXPECT_EQ(notMusic->status, 400);
    EXPECT_NE(notMusic->body.find(".musicxml, .xml, .mxl"), std::string::npos);
}

// DNS rebinding: a page of another site reaching this port by a name of its own.
TEST_F(ServeTest, ForeignHostsAndOriginsAreRefused) {
    // The port belongs to the origin: the same address with port 1 is refused below. Browsers send
    // "null" as the origin of pages that have none of their own, so it must not pass as a missing
    // header.
    std::string own = "http://127.0.0.1:" + std::to_string(server_->Port());
    struct Header {
        const char* name;
        std::string value;
        int status;
    };
    for (const Header& header :
         {Header{"Origin", "http://evil.example", 403}, Header{"Origin", "null", 403},
          Header{"Origin", "http://127.0.0.1:1", 403},
          Header{"Host", "evil.example:" + std::to_string(server_->Port()), 403},
          Header{"Origin", own, 200},
          Header{"Host", "localhost:" + std::to_string(server_->Port()), 200}}) {
        httplib::Result result = Client().Get("/api/tasks", {{header.name, header.value}});
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, header.status) << header.name << ": " << header.value;
    }
    // The uploaded score is a valid one, so the 403 can only come from the Origin header; requests
    // that change something are checked as well as reads.
    httplib::Result upload = Client().Post(
        "/api/scores", {{"Origin", "http://evil.example"}},
        httplib::MultipartFormDataItems{{"score", MusicXmlOf(TwoStaves), "a.musicxml", ""}});
    EXPECT_EQ(upload->status, 403);
}

TEST_F(ServeTest, NoRequestNamesAFile) {
    // The paths climb out of the served folder, plainly and percent-encoded, or name a source file
    // or an identifier that was not opened. All give the same 404, so the answer does not tell
    // whether such a file exists.
    for (const char* path :
         {"/../CMakeLists.txt", "/web/serve.js", "/api/scores/../../etc/passwd",
          "/api/scores/%2e%2e%2f%2e%2e%2fetc%2fpasswd/view", "/index.html/../../README.md",
          "/api/scores/0123456789abcdef0123456789abcdef"}) {
        httplib::Result result = Client().Get(path);
        ASSERT_TRUE(result) << path;
        EXPECT_EQ(result->status, 404) << path;
    }
    // The name a file came with names only the download.
    httplib::Result upload = Upload(MusicXmlOf(TwoStaves), "../../../outside.musicxml");
    ASSERT_EQ(upload->status, 201);
    std::string id = Body(upload)["id"];
    // Of the name sent, the last part alone is used, and only for the download header; nothing may
    // appear beside the server's folder.
    EXPECT_FALSE(fs::exists(server_->Folder().parent_path() / "outside.musicxml"));
    EXPECT_EQ(
        Client().Get("/api/scores/" + id + "/download")->get_header_value("Content-Disposition"),
        "attachment; filename=\"outside.musicxml\"");
}

TEST(ServeLimits, AnOversizedUploadIsRefused) {
    // The limit counts in megabytes: 1100000 bytes are just over it, whether a megabyte is taken
    // as 1000000 or 1048576 bytes.
    ServedServer server({"--max-upload", "1"});
    httplib::MultipartFormDataItems items{{"score", std::string(1100000, ' '), "big.musicxml", ""}};
    httplib::Result result = server.Client().Post("/api/scores", items);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 413);
    // 2 << 20 is 2097152 bytes, about twice the limit. An upload far too large must get the same
    // status as one slightly too large.
    std::string beyondTheBody(2 << 20, ' ');
    result = server.Client().Post("/api/scores", httplib::MultipartFormDataItems{
                                                     {"score", beyondTheBody, "big.musicxml", ""}});
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 413);
}

TEST(ServeLimits, ATaskThatRunsTooLongIsCancelled) {
    // A thousandth of a second is too short for a task to finish. The limit holds for a whole
    // server, so this test starts its own.
    ServedServer server({"--timeout", "0.001"});
    // Opening a score is no task: the limit is the tasks'.
    std::string id = Opened(server, TwoStaves);
    httplib::Result result = Apply(server, id, {{"task", "Layers/Split"}});
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 504);
    EXPECT_NE(result->body.find("was cancelled"), std::string::npos) << result->body;
    // The cancelled task must leave no version behind.
    EXPECT_EQ(Body(server.Client().Get("/api/scores/" + id))["position"], 0);
}

// The first score's folder of the server's private folder, and the scratch folder in it.
fs::path ScratchOf(const ServedServer& server, const std::string& id) {
    // The name of the folder between the server's folder and the score's is not known here, so
    // each entry is tried for a child named after the score. An empty path means that none was
    // found.
    for (const fs::directory_entry& entry : fs::directory_iterator(server.Folder())) {
        if (fs::exists(entry.path() / id)) return entry.path() / id / "scratch";
    }
    return {};
}

// While a task runs on a score, a second request on it is refused rather than queued.
TEST(ServeLimits, OneTaskAtATimePerScore) {
    ServedServer server;
    // 12 staves of 120 measures with four 4-note chords each make 23040 notes, so that the task
    // still runs while the requests below are sent.
    std::string staff = "staff |";
    for (int m = 0; m < 120; ++m)
        staff += " <C4 E4 G4 B4>q <C4 E4 G4 B4>q <C4 E4 G4 B4>q <C4 E4 G4 B4>q |";
    std::string notation;
    for (int s = 0; s < 12; ++s) notation += staff + "\n";
    std::string id = Opened(server, notation);
    std::string other = Opened(server, TwoStaves);
    fs::path scratch = ScratchOf(server, id);
    ASSERT_FALSE(scratch.empty());
    // The thread uses this test's variables by reference, so it must be joined before they go out
    // of scope.
    std::thread running([&] {
        EXPECT_EQ(Apply(server, id, {{"task", "Chord Lines/Drop"}})->status, 200);
    });
    // The running child's own temporary folder shows that it started.
    auto started = std::chrono::steady_clock::now();
    // Without this wait the second request could arrive before the task has begun and be accepted.
    // After 60 seconds the loop gives up, so a task that never starts cannot hang the test here.
    while (fs::is_empty(scratch) &&
           std::chrono::steady_clock::now() - started < std::chrono::seconds(60))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The other client is still waiting for the running task's answer, so these requests go over a
    // connection of their own.
    httplib::Client second("127.0.0.1", server.Port());
    // Undo is refused too, since it would move the position while the task is working from it.
    for (const char* action : {"/apply", "/undo"}) {
        httplib::Result refused = second.Post("/api/scores/" + id + action,
                                              R"({"task":"Layers/Split"})", "application/json");
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->status, 409) << action;
        EXPECT_NE(refused->body.find("a task is running on this score"), std::string::npos);
    }
    // Other scores do not wait.
    EXPECT_EQ(
        Body(Apply(server, other, {{"task", "Chord Lines/Rotate"}, {"staves", "1"}}))["outcome"],
        "applied");
    running.join();
}

TEST(ServeLifetime, TheScoresGoWhenTheServerStops) {
    ServedServer server;
    Opened(server, TwoStaves);
    // Shows that opening a score did write something; otherwise the empty folder at the end would
    // prove nothing.
    ASSERT_FALSE(fs::is_empty(server.Folder()));
    EXPECT_EQ(server.Stop(), 0);
    // The folder itself has to remain, because is_empty throws for a path that does not exist.
    EXPECT_TRUE(fs::is_empty(server.Folder()));
}

// A wrong option stops the server before it listens, with what it takes.
TEST(ServeUsage, WrongOptionsAreRefused) {
    // The cases cover a port above 65535, a fraction, a zero limit, a word for a number, an option
    // without its value and an unknown option.
    for (const char* options : {"--port 70000", "--port 80.5", "--timeout 0", "--max-upload many",
                                "--address", "--public"}) {
        // popen reads standard output only, so the error text is redirected into it.
        std::string line = std::string(ZK_COMMAND) + " serve " + options + " 2>&1";
        FILE* pipe = popen(line.c_str(), "r");
        std::string output;
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
        int status = pclose(pipe);
        // A process ended by a signal has no exit status; -1 stands in for it and can never match
        // the expected one.
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 64) << options << ": " << output;
        EXPECT_NE(output.find("zklamello: serve: "), std::string::npos) << output;
    }
}

}  // namespace
