// Every task the window applies to the whole score, run as Apply runs it (the group's handler
// in an undo block, with the stored options at their defaults), beside loading and saving every
// layer of the same score. The score is orchestral: every staff holds four-note quarter chords
// in layer 1. Each task changes the score, so every iteration starts from a freshly built one.
#include <benchmark/benchmark.h>

#include <cctype>
#include <ctime>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench/generatedscore.h"
#include "host/bytes.h"
#include "host/frames.h"
#include "host/finale.h"
#include "model/entrylayers.h"
#include "model/region.h"
#include "platform/standin/userdriver.h"
#include "shell/hostinterface.h"
#include "shell/tasksettings.h"
#include "shell/undoblock.h"
#include "taskwindow/catalogue.h"
#include "taskwindow/taskapply.h"
#include "ui/messageboxes.h"

namespace {

constexpr int Layers = 4;
constexpr std::int32_t PercussionLinesGroup = 4;
constexpr std::int32_t LayersSplitTask = 1006;

host::Bytes ChordMeasure(int staff, int measure, int) {
    host::Bytes entries(4 * generated::EntrySize, 0);
    for (int beat = 0; beat < 4; ++beat) {
        int seed = staff * 7 + measure * 3 + beat;
        generated::PutChord(entries.data() + generated::EntrySize * beat, 1024, 4, seed % 5 - 2);
    }
    return entries;
}

// Chords of one to four notes, the same in a measure and changing from measure to measure, so
// that the split leaves whole and half measures of rests in the upper layers for the rest
// formatter to join.
host::Bytes MixedChordMeasure(int staff, int measure, int) {
    host::Bytes entries(4 * generated::EntrySize, 0);
    int notes = 1 + (staff + measure) % 4;
    for (int beat = 0; beat < 4; ++beat) {
        int size = beat < 2 ? notes : 1 + (notes + 1) % 4;
        generated::PutChord(entries.data() + generated::EntrySize * beat, 1024, size, beat - 2);
    }
    return entries;
}

// The whole score selected, as a musician selects it before Apply.
void BuildSelectedScore(host::Finale& finale, int staves, int measures,
                        const generated::MeasureMusic& music = ChordMeasure) {
    generated::BuildScore(finale, staves, measures, 1, music);
    finale.Select(host::Region::Measures(1, staves, 1, measures));
}

void ReportHostFaults(benchmark::State& state) {
    if (host::Finale::Instance().ProtocolViolations() != 0) {
        state.SkipWithError("the host saw protocol violations");
    } else if (!win32standin::MessageBoxesShown().empty()) {
        const std::u16string& text = win32standin::MessageBoxesShown().front().text;
        std::string message = "the task showed a message: " + std::string(text.begin(), text.end());
        state.SkipWithError(message.c_str());
    }
}

// Whether every load and save went through: a refused one would time less work.
bool LoadAndSaveEveryLayer(int staves) {
    generated::Edit edit;
    bool done = true;
    for (int staff = 1; staff <= staves; ++staff) {
        for (int layer = 0; layer < Layers; ++layer) {
            FCNoteEntryLayer loader(layer, staff, 1, -1);
            done = loader.Load() && loader.Save() && done;
        }
    }
    return done;
}

void RunLoadAndSaveBaseline(benchmark::State& state) {
    int staves = static_cast<int>(state.range(0));
    int measures = static_cast<int>(state.range(1));
    host::Finale& finale = host::Finale::Instance();
    win32standin::ResetDesktop();
    for (auto _ : state) {
        state.PauseTiming();
        BuildSelectedScore(finale, staves, measures);
        state.ResumeTiming();
        if (!LoadAndSaveEveryLayer(staves)) {
            state.SkipWithError("a load or save was refused");
            break;
        }
    }
    ReportHostFaults(state);
}

double CpuMilliseconds() { return 1000.0 * static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

// The frames the task left, built again in a fresh document and loaded and saved as the
// baseline loads and saves its score: in the task's own document the undo history it left
// makes every load and save dearer than in a fresh one. CPU ms; negative when refused.
double LoadAndSaveResult(host::Finale& finale, int staves, int measures) {
    std::vector<host::Bytes> cells;
    for (int staff = 1; staff <= staves; ++staff) {
        for (int measure = 1; measure <= measures; ++measure) {
            for (int layer = 0; layer < Layers; ++layer) {
                host::Bytes entries = finale.Entries(static_cast<std::uint16_t>(staff),
                                                     static_cast<std::uint16_t>(measure), layer);
                // New numbers from the new document.
                for (int index = 0; index < host::EntryCount(entries); ++index) {
                    host::Write32(host::EntryAt(entries, index) + host::entryfield::Number, 0);
                }
                cells.push_back(std::move(entries));
            }
        }
    }
    generated::BuildScore(finale, staves, measures, Layers, [&](int staff, int measure, int layer) {
        return cells[static_cast<std::size_t>(((staff - 1) * measures + measure - 1) * Layers +
                                              layer)];
    });
    double start = CpuMilliseconds();
    if (!LoadAndSaveEveryLayer(staves)) return -1;
    return CpuMilliseconds() - start;
}

// A task that fills more layers than the score had (a copy, a split) leaves more to load and
// save than the baseline's score: the counter "result" is the load and save of the frames the
// task left, untimed, in CPU ms per run.
void RunTaskOn(benchmark::State& state, std::int32_t taskID, const char* undoName,
               const generated::MeasureMusic& music) {
    int staves = static_cast<int>(state.range(0));
    int measures = static_cast<int>(state.range(1));
    host::Finale& finale = host::Finale::Instance();
    win32standin::ResetDesktop();
    FCUI ui(nullptr);
    FCString undoText(undoName);
    bool changed = true;
    double result = 0;
    for (auto _ : state) {
        state.PauseTiming();
        BuildSelectedScore(finale, staves, measures, music);
        TaskSettings.RestoreDefaults();
        std::unique_ptr<FCLMTaskBlockHandler> handler(CreateTaskHandler(taskID, &ui, {}));
        state.ResumeTiming();
        FCUndoBlock block;
        changed = block.Run(handler.get(), &undoText) && changed;
        state.PauseTiming();
        double resultTime = LoadAndSaveResult(finale, staves, measures);
        state.ResumeTiming();
        if (resultTime < 0) {
            state.SkipWithError("a load or save of the result was refused");
            break;
        }
        result += resultTime;
    }
    state.counters["result"] = benchmark::Counter(result, benchmark::Counter::kAvgIterations);
    // A task with nothing to do on this score still reads it; the label says so.
    if (!changed) state.SetLabel("changed nothing");
    ReportHostFaults(state);
}

void RunTask(benchmark::State& state, std::int32_t taskID, const char* undoName) {
    RunTaskOn(state, taskID, undoName, ChordMeasure);
}

void RunLayersSplitOfMixedChords(benchmark::State& state) {
    RunTaskOn(state, LayersSplitTask, "Split", MixedChordMeasure);
}

// "Chord Lines" and "Split Unisons" make RunChordLinesSplitUnisons: the growth script takes
// names of letters only.
std::string BenchmarkName(const char* group, const char* task) {
    std::string name = "Run";
    for (const char* part : {group, task}) {
        for (const char* c = part; *c != '\0'; ++c) {
            if (std::isalpha(static_cast<unsigned char>(*c)) != 0) name.push_back(*c);
        }
    }
    return name;
}

// Fixed counts of runs: every run rebuilds the score and loads and saves the result, untimed, so
// a task that finds nothing to do would otherwise run for many minutes to fill the time.
template <typename Function>
void RegisterAtEverySize(const std::string& name, Function function) {
    struct Size {
        int staves;
        int measures;
        int runs;
    };
    for (Size size : {Size{10, 100, 8}, Size{20, 200, 4}, Size{40, 400, 2}}) {
        function(name)
            ->Args({size.staves, size.measures})
            ->Iterations(size.runs)
            ->Unit(benchmark::kMillisecond);
    }
}

// The staff splits take one staff and the merge to layers four at most, so they refuse the whole
// score (staves_bench.cpp and staffmerge_bench.cpp time them on groups of staves); the
// percussion tasks find no percussion in it.
bool TakesTheWholeScore(const TaskRow& task) {
    constexpr std::int32_t FewStavesTasks[] = {1102, 1103, 1104, 1107};
    if (task.groupID == PercussionLinesGroup) return false;
    for (std::int32_t fewStaves : FewStavesTasks) {
        if (task.taskID == fewStaves) return false;
    }
    return true;
}

int RegisterTasks() {
    RegisterAtEverySize("RunLoadAndSaveBaseline", [](const std::string& name) {
        return benchmark::RegisterBenchmark(name.c_str(), RunLoadAndSaveBaseline);
    });
    for (const TaskRow& task : TaskTable) {
        if (!TakesTheWholeScore(task)) continue;
        const char* group = GroupTable[FindGroupRow(task.groupID)].name;
        RegisterAtEverySize(BenchmarkName(group, task.name), [&task](const std::string& name) {
            return benchmark::RegisterBenchmark(name.c_str(), RunTask, task.taskID, task.name);
        });
    }
    RegisterAtEverySize("RunLayersSplitOfMixedChords", [](const std::string& name) {
        return benchmark::RegisterBenchmark(name.c_str(), RunLayersSplitOfMixedChords);
    });
    return 0;
}

const int registered = RegisterTasks();

}  // namespace
