/*
 * Keeps opened scores in memory and their version files on disk, under one temporary folder that
 * the store creates and removes. ScoreStore maps random identifiers to shared scores and guards
 * the map and the opening order with one mutex. Each Score holds a list of versions and a position
 * in it: Undo and Redo move only the position, while Add cuts off what lies beyond it. A caller
 * asks NextFile for a path first and then hands the finished version to Add.
 */
#include "cli/servescores.h"

#include <stdlib.h>

#include <algorithm>
#include <random>

namespace cli {
namespace {

// 128 random bits: a score cannot be guessed from another's identifier.
std::string RandomIdentifier() {
    std::random_device device;
    static constexpr char Digits[] = "0123456789abcdef";
    std::string id;
    for (int i = 0; i < 4; ++i) {
        std::uint32_t bits = device();
        // Each 32-bit draw gives eight hex digits, lowest four bits first, so four draws make 32
        // digits.
        for (int j = 0; j < 8; ++j, bits >>= 4) id.push_back(Digits[bits & 0xF]);
    }
    return id;
}

void RemoveQuietly(const std::filesystem::path& path) {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

}  // namespace

Score::Score(std::string id, std::string name, std::filesystem::path folder)
    : id_(std::move(id)), name_(std::move(name)), folder_(std::move(folder)) {}

// Counts additions, not the versions held, so a name is not used twice. After three additions, an
// undo and a fourth, three versions remain but the next file is version5.mxl.
std::filesystem::path Score::NextFile() const {
    return folder_ / ("version" + std::to_string(written_ + 1) + ".mxl");
}

void Score::Add(ScoreVersion version) {
    if (!versions_.empty()) {
        for (std::size_t i = position_ + 1; i < versions_.size(); ++i)
            RemoveQuietly(versions_[i].file);
        versions_.resize(position_ + 1);
    }
    versions_.push_back(std::move(version));
    position_ = versions_.size() - 1;
    ++written_;
}

const ScoreVersion& Score::Current() const { return versions_.at(position_); }

bool Score::Undo() {
    // The score as first added stays; undo cannot go below it.
    if (position_ == 0) return false;
    --position_;
    return true;
}

bool Score::Redo() {
    if (position_ + 1 >= versions_.size()) return false;
    ++position_;
    return true;
}

ScoreStore::ScoreStore() {
    std::error_code error;
    std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
    if (error) return;
    // mkdtemp makes it readable by its owner only.
    std::string pattern = (temporary / "zklamello-serve-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) root_ = pattern;
}

ScoreStore::~ScoreStore() {
    if (!root_.empty()) RemoveQuietly(root_);
}

std::shared_ptr<Score> ScoreStore::Open(const std::string& name) {
    std::lock_guard lock(mutex_);
    // MakeRoom takes no lock itself and relies on the one held here.
    MakeRoom();
    std::string id = RandomIdentifier();
    std::filesystem::path folder = root_ / id;
    std::error_code error;
    std::filesystem::create_directories(folder / "scratch", error);
    if (error) return nullptr;
    auto score = std::make_shared<Score>(id, name, folder);
    scores_[id] = score;
    opened_.push_back(id);
    return score;
}

std::shared_ptr<Score> ScoreStore::Find(const std::string& id) const {
    std::lock_guard lock(mutex_);
    auto found = scores_.find(id);
    return found == scores_.end() ? nullptr : found->second;
}

void ScoreStore::Close(const std::string& id) {
    std::lock_guard lock(mutex_);
    auto found = scores_.find(id);
    if (found == scores_.end()) return;
    RemoveQuietly(found->second->Folder());
    scores_.erase(found);
    opened_.erase(std::remove(opened_.begin(), opened_.end(), id), opened_.end());
}

// A score at work keeps its place: its task's files stay until the task ends.
void ScoreStore::MakeRoom() {
    if (scores_.size() < MaximumScores) return;
    // Oldest first; when every score is busy none is dropped and the store grows past the maximum.
    for (auto id = opened_.begin(); id != opened_.end(); ++id) {
        std::shared_ptr<Score>& score = scores_[*id];
        std::unique_lock idle(score->Work(), std::try_to_lock);
        if (!idle.owns_lock()) continue;
        RemoveQuietly(score->Folder());
        // Erasing may destroy the score together with this mutex, so it must be unlocked before.
        idle.unlock();
        scores_.erase(*id);
        opened_.erase(id);
        return;
    }
}

}  // namespace cli
