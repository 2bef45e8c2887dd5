// Each Apply is one edit for the host: the block opens it under the task's name, runs the
// handler in it, and keeps it when the handler changed the score or cancels it otherwise.
#pragma once

#include "core/base.h"
#include "core/strings.h"

class FCUndoBlock;

class __FCUndoBlockHandler : public __FCBase {
public:
    // True keeps the edit; false has it cancelled, so that a task that changed nothing leaves
    // no edit behind.
    virtual bool Execute() = 0;

    FCUndoBlock* GetRunningBlock() const { return runningBlock_; }
    void SetRunningBlock(FCUndoBlock* block) { runningBlock_ = block; }

private:
    FCUndoBlock* runningBlock_ = nullptr;
};

class FCUndoBlock : public __FCBase {
public:
    // The host keeps undo texts of this many UTF-16 units at most.
    static constexpr std::uint32_t UndoTextUnits = 499;

    // The handler's Execute inside one edit named undoText. When the host refuses the edit,
    // the handler does not run: outside an edit nothing it did could be rolled back.
    bool Run(__FCUndoBlockHandler* handler, const FCString* undoText);

    bool IsRunning() const { return running_; }

private:
    static bool StartEdit(const FCString& undoText);

    bool running_ = false;
};
