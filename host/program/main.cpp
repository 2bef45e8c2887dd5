// The stand-in program: registers the plug-in the way Finale does and reports what it answered.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "host/finale.h"
#include "host/program/plugin.h"
#include "host/versions.h"

namespace {

constexpr std::uint32_t DefaultHostVersion = host::NewestHost;

// Reads text up to a zero, keeping the first byte of each unit: with a unit size of 2, the bytes
// 41 00 42 00 00 00 give "AB". The loop has no length limit, so the record must hold a unit that
// starts with zero at or after the offset.
std::string FieldText(const std::vector<std::uint8_t>& record, std::size_t offset,
                      std::size_t unitSize) {
    std::string text;
    for (std::size_t at = offset; record[at] != 0; at += unitSize) {
        text.push_back(static_cast<char>(record[at]));
    }
    return text;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: finale-standin [--host-version HEX] [PLUGIN]\n"
                 "Loads the plug-in through its registration exports and prints its answers.\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::uint32_t hostVersion = DefaultHostVersion;
    std::string pluginPath = "zklamello.fxt";
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        // When the option is the last argument, no value follows, so the test fails and the branch
        // below prints the usage. The value is read as hexadecimal with or without 0x.
        if (argument == "--host-version" && i + 1 < argc) {
            hostVersion = static_cast<std::uint32_t>(std::strtoul(argv[++i], nullptr, 16));
        } else if (argument == "--help" || argument.starts_with("-")) {
            return Usage();
        } else {
            // If several paths are given, the last one counts.
            pluginPath = argument;
        }
    }

    host::Finale& finale = host::Finale::Instance();
    // Set before the plug-in loads, so that the version is in force for the load and for the calls
    // to its exports.
    finale.SetHostVersion(hostVersion);

    host::PluginExports plugin;
    std::string error;
    if (!host::LoadPlugin(pluginPath, plugin, error)) {
        std::fprintf(stderr, "finale-standin: %s\n", error.c_str());
        return 1;
    }

    std::uint32_t versionAnswer = plugin.Version(hostVersion);
    std::uint32_t flags = 0;
    plugin.Init(0, &flags);
    // Both buffers start as zeros, so a text field that the plug-in leaves alone prints as empty.
    std::vector<std::uint8_t> item(196, 0);
    std::vector<std::uint8_t> itemUTF16(772, 0);
    // Both forms are asked for before either answer is tested, and both must succeed for item 0.
    bool filled = plugin.Enumerate(0, 0, item.data()) != 0;
    bool filledUTF16 = plugin.EnumerateUTF16(0, 0, itemUTF16.data()) != 0;
    if (!filled || !filledUTF16) {
        std::fprintf(stderr, "finale-standin: the plug-in offered no menu item\n");
        return 1;
    }

    std::printf("host version:  0x%08X\n", static_cast<unsigned>(hostVersion));
    std::printf("version answer: 0x%08X\n", static_cast<unsigned>(versionAnswer));
    std::printf("init flags:    0x%08X\n", static_cast<unsigned>(flags));
    std::printf("menu item:     %s\n", FieldText(item, 0, 1).c_str());
    std::printf("description:   %s\n", FieldText(item, 64, 1).c_str());
    std::printf("short name:    %s\n", FieldText(item, 128, 1).c_str());
    std::printf("menu item (UTF-16): %s\n", FieldText(itemUTF16, 0, 2).c_str());
    std::printf("menu status:   %u\n", static_cast<unsigned>(plugin.GetMenuStatus(0)));

    // The menu item chosen: Finale hands the plug-in its main window, and the task window opens
    // owned by it. The settings go to a folder of this run's own.
    std::error_code ignored;
    std::filesystem::path settings = std::filesystem::temp_directory_path(ignored) /
                                     ("finale-standin-" + std::to_string(std::rand()));
    // The error-code overloads keep a file system failure from throwing. If the folder cannot be
    // made, the check for the settings file below fails and the run ends with 1.
    std::filesystem::create_directories(settings, ignored);
    // Both folder numbers lead to the one folder that is searched for the settings file after
    // termination.
    finale.SetFolder(15, settings.u16string());
    finale.SetFolder(7, settings.u16string());
    plugin.Invoke(finale.MainWindow(), 0, 0, 0);
    std::vector<HWND> open = finale.OpenDialogs();
    // Exactly one dialog must be open. For an owned popup window, GetParent returns the owner,
    // which has to be the main window.
    bool opened = open.size() == 1 && GetParent(open.front()) == finale.MainWindow();
    std::printf("task window:   %s\n", opened ? "open, owned by Finale's window" : "not open");
    // Termination comes before the file check, since the settings are expected to be written by
    // then, and the folder is removed only after that check.
    plugin.Terminate(0);
    bool saved = std::filesystem::exists(settings / "zkpluginprefs.txt", ignored);
    std::printf("settings:      %s\n", saved ? "written at termination" : "not written");
    std::filesystem::remove_all(settings, ignored);
    std::printf("host refusals: %d\n", finale.ProtocolViolations());
    // The status is 0 only if the window opened, the settings were written and the host counted no
    // violation, so a calling script can rely on it alone.
    return opened && saved && finale.ProtocolViolations() == 0 ? 0 : 1;
}
