// Real files in a fresh temporary folder, named to the plug-in the way Finale names folders on
// Windows (backslashes, UTF-16), and read back byte for byte.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/strings.h"
#include "tests/support/hosttest.h"

class FileTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        std::string pattern = (std::filesystem::temp_directory_path() / "zk-ui-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
    }

    // A test may have locked a folder; it must open again to be removed.
    void TearDown() override {
        std::error_code ignored;
        AllowOwner(root_);
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root_, ignored)) {
            if (entry.is_directory(ignored)) AllowOwner(entry.path());
        }
        std::filesystem::remove_all(root_, ignored);
        HostTest::TearDown();
    }

    const std::filesystem::path& Root() const { return root_; }

    // A new folder inside the temporary folder; the name is UTF-8.
    std::filesystem::path MakeFolder(const std::string& name) const {
        std::filesystem::path folder = root_ / name;
        std::filesystem::create_directories(folder);
        return folder;
    }

    static std::u16string WindowsPath(const std::filesystem::path& path) {
        std::u16string units = path.u16string();
        for (char16_t& unit : units) {
            if (unit == u'/') unit = u'\\';
        }
        return units;
    }

    static std::string ReadBytes(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    static void WriteBytes(const std::filesystem::path& file, const std::string& bytes) {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << bytes;
    }

    static std::vector<std::string> FileNames(const std::filesystem::path& folder) {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

private:
    static void AllowOwner(const std::filesystem::path& folder) {
        std::error_code ignored;
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
    }

    std::filesystem::path root_;
};

// Files that a file name without its folder would reach in the root folder: each one that
// appears while the watch lasts fails the test and is removed again.
class RootFilesWatch {
public:
    explicit RootFilesWatch(std::vector<std::filesystem::path> files) {
        for (auto& file : files) {
            if (!std::filesystem::exists(file)) absent_.push_back(std::move(file));
        }
    }
    RootFilesWatch(const RootFilesWatch&) = delete;
    RootFilesWatch& operator=(const RootFilesWatch&) = delete;
    ~RootFilesWatch() {
        for (const auto& file : absent_) {
            if (!std::filesystem::exists(file)) continue;
            std::error_code ignored;
            std::filesystem::remove(file, ignored);
            ADD_FAILURE() << file << " was made in the root folder";
        }
    }

private:
    std::vector<std::filesystem::path> absent_;
};

inline std::u16string Units(const FCString* text) {
    return text == nullptr ? std::u16string(u"<null>")
                           : std::u16string(text->GetUnicodeString(), text->GetLength());
}

inline FCString Text(const std::u16string& units) {
    FCString text;
    text.SetUnicodeString(units.c_str());
    return text;
}
