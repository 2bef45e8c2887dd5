// libFuzzer target of the MusicXML import: any text either imports, without a refusal of the
// host, into a document whose export imports again, or is refused with a ScoreError. Anything
// else (another exception, a crash, a sanitizer report, a hang) is a fault.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/finale.h"
#include "host/musicxml/export.h"
#include "host/musicxml/import.h"

namespace {

[[noreturn]] void Fault(const char* what, const std::string& detail) {
    std::fprintf(stderr, "fault: %s: %s\n", what, detail.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    host::Finale& finale = host::Finale::Instance();
    finale.NewDocument();
    std::string xml(reinterpret_cast<const char*>(data), size);
    try {
        musicxml::ImportScore(finale, xml, "input");
    } catch (const musicxml::ScoreError&) {
        return 0;
    }
    if (finale.ProtocolViolations() != 0) Fault("the host refused the import", "");
    musicxml::Warnings warnings;
    std::string exported = musicxml::ExportScore(finale, warnings);
    finale.NewDocument();
    try {
        musicxml::ImportScore(finale, exported, "export");
    } catch (const musicxml::ScoreError& error) {
        Fault("the export does not import", error.what());
    }
    return 0;
}
