// The fixed catalogue of tasks and their groups, and the containers the task window builds
// from it.
#pragma once

#include <cstdint>

#include "core/base.h"
#include "core/strings.h"

struct TaskRow {
    std::int32_t taskID;
    std::int32_t groupID;
    const char* name;
    const char* description;
};

struct GroupRow {
    std::int32_t groupID;
    const char* name;
    const char* description;
    // Offered only while the window's switch for flagged groups is on.
    std::uint8_t flagged;
};

constexpr int TaskCount = 25;
constexpr int GroupCount = 4;

// In window order; a row's index also indexes the window's layout lists.
extern const TaskRow TaskTable[TaskCount];
extern const GroupRow GroupTable[GroupCount];

// The first row with the identifier, or -1.
int FindTaskRow(std::int32_t taskID);
int FindGroupRow(std::int32_t groupID);
// 0 for an identifier that is no task.
std::int32_t GroupOfTask(std::int32_t taskID);

class FCTaskElement : public __FCBase {
public:
    // A null name leaves the name empty.
    FCTaskElement(const char* name, std::int32_t taskID);
    const char* ClassName() const override { return "FCTaskElement"; }

    const FCString* GetName() const { return &name_; }
    std::int32_t GetTaskID() const { return taskID_; }

private:
    FCString name_;
    std::int32_t taskID_;
};

class FCTaskContainer : public __FCCollection {
public:
    FCTaskContainer(const char* name, std::int32_t groupID);
    const char* ClassName() const override { return "FCTaskContainer"; }
    FCTaskElement* GetItemAt(int index) const {
        return static_cast<FCTaskElement*>(__FCCollection::GetItemAt(index));
    }

    const FCString* GetName() const { return &name_; }
    std::int32_t GetGroupID() const { return groupID_; }
    // The task last chosen in the group's popup.
    std::int32_t GetSelectedIndex() const { return selectedIndex_; }
    void SetSelectedIndex(std::int32_t index) { selectedIndex_ = index; }

private:
    FCString name_;
    std::int32_t groupID_;
    std::int32_t selectedIndex_ = 0;
};

class FCTaskContainerCollection : public __FCCollection {
public:
    const char* ClassName() const override { return "FCTaskContainerCollection"; }
    FCTaskContainer* GetItemAt(int index) const {
        return static_cast<FCTaskContainer*>(__FCCollection::GetItemAt(index));
    }

    // One container per offered group in table order, each with its tasks in table order.
    void Build(bool offerFlaggedGroups);
};
