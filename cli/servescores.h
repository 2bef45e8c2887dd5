// The scores a `zklamello serve` holds: each in a folder of its own under one private folder
// that goes when the server stops, named by a random identifier and never by a path a request
// gives. Each score keeps its versions for undo and redo, and lets one task run at a time.
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace cli {

struct ScoreVersion {
    // The coloured score the page engraves and the next task reads, compressed: the engraver
    // takes a large score only so, and it travels to the page in a fraction of the time.
    std::filesystem::path file;
    // "" for the score as opened.
    std::string task;
    // The run's lines, one per staff that changed.
    std::vector<std::string> changes;
};

class Score {
public:
    Score(std::string id, std::string name, std::filesystem::path folder);

    const std::string& Id() const { return id_; }
    // The file name the musician opened, for the download's name.
    const std::string& Name() const { return name_; }
    const std::filesystem::path& Folder() const { return folder_; }
    std::filesystem::path Scratch() const { return folder_ / "scratch"; }

    // Held while a task, an undo or a download works on the score; try_lock refuses a second.
    std::mutex& Work() { return work_; }

    // A path for the next version's file, in the score's folder.
    std::filesystem::path NextFile() const;
    // Makes `version` the current one; the versions that an undo left behind are dropped.
    void Add(ScoreVersion version);
    const ScoreVersion& Current() const;
    std::size_t Position() const { return position_; }
    std::size_t Count() const { return versions_.size(); }
    bool Undo();
    bool Redo();
    const std::vector<ScoreVersion>& Versions() const { return versions_; }

private:
    std::string id_;
    std::string name_;
    std::filesystem::path folder_;
    std::mutex work_;
    std::vector<ScoreVersion> versions_;
    std::size_t position_ = 0;
    std::size_t written_ = 0;
};

class ScoreStore {
public:
    // The scores a server keeps; the oldest idle one makes room for a new one.
    static constexpr std::size_t MaximumScores = 16;

    ScoreStore();
    ~ScoreStore();
    ScoreStore(const ScoreStore&) = delete;
    ScoreStore& operator=(const ScoreStore&) = delete;

    bool Ready() const { return !root_.empty(); }
    const std::filesystem::path& Root() const { return root_; }

    std::shared_ptr<Score> Open(const std::string& name);
    std::shared_ptr<Score> Find(const std::string& id) const;
    void Close(const std::string& id);

private:
    void MakeRoom();

    std::filesystem::path root_;
    mutable std::mutex mutex_;
    std::map<std::string, std::shared_ptr<Score>> scores_;
    std::vector<std::string> opened_;
};

}  // namespace cli
