// libFuzzer target of the settings-file parser: any file content reads as lines and pairs
// without a fault, and every pair it yields is found again by its key.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/textfiles.h"
#include "ui/settings.h"

namespace {

const std::string& Folder() {
    static const std::string folder = [] {
        char path[] = "/tmp/zk-settings-fuzz-XXXXXX";
        if (mkdtemp(path) == nullptr) std::abort();
        return std::string(path);
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string path = Folder() + "/zkpluginprefs.txt";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0) {
        std::abort();
    }
    FCTextFileStream stream(Folder().c_str(), "zkpluginprefs.txt");
    if (!stream.OpenForReading()) std::abort();
    std::unique_ptr<FCStrings> lines(stream.ReadAllLines());
    std::unique_ptr<FCSettingsPairs> pairs(FCSettingsPairs::Parse(lines.get()));
    for (int index = 0; index < pairs->GetCount(); ++index) {
        const FCSettingsPair* pair = pairs->GetItemAt(index);
        const FCSettingsPair* found = pairs->Find(pair->GetKey());
        if (found == nullptr) {
            std::fprintf(stderr, "fault: a parsed pair is not found by its key\n");
            std::abort();
        }
    }
    return 0;
}
