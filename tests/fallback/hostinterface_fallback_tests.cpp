// A host that registers as "FINDEMO.EXE" and offers only a few functions: the plug-in must find
// it there, append the API stamp, and fall back for everything it lacks.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>

#include <memory>

#include "model/measures.h"
#include "core/strings.h"
#include "platform/standin/modules.h"
#include "shell/hostinterface.h"
#include "shell/undoblock.h"
#include "ui/settings.h"
#include "core/textfiles.h"

namespace {

struct Observed {
    std::map<std::string, int> calls;
    fx::Stamp lastStamp = 0;
    std::int32_t lastMenuCommand = 0;
    // What the demo host claims to have loaded, whatever room the caller offered.
    std::int32_t reportedLoadSize = 0;
    bool refuseEdits = false;
};

Observed observed;

fx::Result16 FXAPI RecordingExecuteMenuItem(std::int32_t command, fx::Stamp stamp) {
    ++observed.calls["FX_ExecuteMenuItem"];
    observed.lastMenuCommand = command;
    observed.lastStamp = stamp;
    return 1;
}

fx::Result16 FXAPI RecordingStartFinaleEdit(const char*, fx::Stamp stamp) {
    ++observed.calls["FX_StartFinaleEdit"];
    observed.lastStamp = stamp;
    return observed.refuseEdits ? 0 : 1;
}

fx::Result16 FXAPI RecordingEndFinaleEdit(fx::Stamp stamp) {
    ++observed.calls["FX_EndFinaleEdit"];
    observed.lastStamp = stamp;
    return 1;
}

// Fills the room offered, then reports the size it was told to report.
fx::Result16 FXAPI MisreportingLoadEData(std::uint32_t, void*, void* buffer, std::int32_t* size,
                                         fx::Stamp) {
    ++observed.calls["FX_LoadEData"];
    std::memset(buffer, 0x5A, static_cast<std::size_t>(*size));
    *size = observed.reportedLoadSize;
    return 1;
}

fx::Result16 FXAPI RecordingSaveEData(std::uint32_t, void*, const void*, std::int32_t size,
                                      fx::Stamp) {
    ++observed.calls["FX_SaveEData"];
    observed.reportedLoadSize = size;
    return 1;
}

// Registered before main, so the plug-in's one lookup sees exactly this host.
const bool registered = [] {
    win32standin::RegisterModule(
        "findemo.exe",
        {{"FX_ExecuteMenuItem", win32standin::AsProcedure(&RecordingExecuteMenuItem)},
         {"FX_StartFinaleEdit", win32standin::AsProcedure(&RecordingStartFinaleEdit)},
         {"FX_EndFinaleEdit", win32standin::AsProcedure(&RecordingEndFinaleEdit)},
         {"FX_LoadEData", win32standin::AsProcedure(&MisreportingLoadEData)},
         {"FX_SaveEData", win32standin::AsProcedure(&RecordingSaveEData)}});
    return true;
}();

TEST(HostInterfaceFallback, FindsTheDemoHostAndAppendsTheApiStamp) {
    ASSERT_TRUE(registered);
    EXPECT_EQ(fx::ExecuteMenuItem(12106), 1);
    EXPECT_EQ(observed.lastMenuCommand, 12106);
    EXPECT_EQ(observed.lastStamp, 0x12050000u);
}

TEST(HostInterfaceFallback, MissingFunctionsGiveTheirDefaults) {
    std::uint8_t keys[8] = {};
    EXPECT_EQ(fx::DeleteEData(0x534F4D53, keys, 0x12000000), 0);
    EXPECT_EQ(fx::NextEData(0x534F4D53, keys, 0x12000000), 0);
    EXPECT_EQ(fx::LoadTGF(0, 1, 1, 0, 1), nullptr);
    EXPECT_EQ(fx::SlotToInst(1, 0), 0);
    EXPECT_EQ(fx::GetShowLayer(0), 0);
    EXPECT_EQ(fx::CopyCutMusic(nullptr, 1), 0u);
    EXPECT_EQ(fx::GetCurrentWindow(), nullptr);
    EXPECT_EQ(fx::GetMaxLayers(), 4);
    EXPECT_EQ(fx::GetCurrentPartID(), -1);
}

TEST(HostInterfaceFallback, CountsOpenEditsWhateverTheHostOffers) {
    observed.calls.clear();
    ASSERT_EQ(fx::OpenEditCount(), 0);

    // With no open edit, ending succeeds without asking the host and cancelling does nothing.
    EXPECT_EQ(fx::EndFinaleEdit(), 1);
    EXPECT_EQ(fx::CancelFinaleEdit(), 0);
    EXPECT_EQ(observed.calls["FX_EndFinaleEdit"], 0);
    EXPECT_EQ(fx::OpenEditCount(), 0);

    // The UTF-16 start is missing in this host: no edit opened, so none is counted.
    EXPECT_EQ(fx::StartFinaleEdit_UTF16(u"Copy"), 0);
    EXPECT_EQ(fx::OpenEditCount(), 0);
    EXPECT_EQ(fx::StartFinaleEdit("Copy"), 1);
    EXPECT_EQ(fx::OpenEditCount(), 1);
    EXPECT_EQ(fx::EndFinaleEdit(), 1);
    EXPECT_EQ(observed.calls["FX_EndFinaleEdit"], 1);
    EXPECT_EQ(fx::OpenEditCount(), 0);
}

class CountingHandler : public __FCUndoBlockHandler {
public:
    bool Execute() override {
        ++executed;
        return true;
    }
    int executed = 0;
};

// Outside an edit nothing the task did could be rolled back, so it must not run at all.
TEST(HostInterfaceFallback, ATaskDoesNotRunWhenTheHostRefusesItsEdit) {
    observed.calls.clear();
    observed.refuseEdits = true;
    FCUndoBlock block;
    CountingHandler handler;
    FCString name("Copy");
    EXPECT_FALSE(block.Run(&handler, &name));
    observed.refuseEdits = false;
    EXPECT_EQ(observed.calls["FX_StartFinaleEdit"], 1);
    EXPECT_EQ(handler.executed, 0);
    EXPECT_EQ(fx::OpenEditCount(), 0);
    EXPECT_EQ(handler.GetRunningBlock(), nullptr);
    EXPECT_EQ(observed.calls["FX_EndFinaleEdit"], 0);

    EXPECT_TRUE(block.Run(&handler, &name));
    EXPECT_EQ(handler.executed, 1);
    EXPECT_EQ(fx::OpenEditCount(), 0);
}

// A host that claims more bytes than the record object holds must not make the object read
// or write past its buffer later: such a load counts as failed.
TEST(HostInterfaceFallback, ALoadReportingMoreThanTheRecordHoldsFails) {
    FCMeasure measure;
    observed.calls.clear();

    observed.reportedLoadSize = measure.GetDataSize() + 4000;
    EXPECT_FALSE(measure.Load(1));
    EXPECT_EQ(measure.GetLoadedSize(), 0);
    EXPECT_FALSE(measure.Save());
    EXPECT_EQ(observed.calls["FX_SaveEData"], 0);

    observed.reportedLoadSize = measure.GetDataSize();
    ASSERT_TRUE(measure.Load(1));
    EXPECT_TRUE(measure.Save());
    EXPECT_EQ(observed.calls["FX_SaveEData"], 1);
    EXPECT_EQ(observed.reportedLoadSize, measure.GetDataSize());
}

// Without FX_GetFinalePath there is no settings folder: nothing is opened, least of all a file
// in the root of the drive.
TEST(HostInterfaceFallback, NoFolderWithoutTheHostsPathFunction) {
    FCString folder("unchanged");
    EXPECT_FALSE(folder.SetToFinalePath());

    FCSettingsPairs pairs;
    FCString key("ZKLAMEL_TEST");
    FCString value("1");
    pairs.Set(&key, &value);
    EXPECT_FALSE(pairs.SaveToPrefs());
    for (bool prefs : {true, false}) {
        std::unique_ptr<FCTextFileStream> stream(OpenSettingsFile(prefs));
        ASSERT_NE(stream, nullptr);
        EXPECT_FALSE(stream->OpenForReading());
        EXPECT_FALSE(stream->OpenForWriting());
    }
}

}  // namespace
