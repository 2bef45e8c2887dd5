// An edit open around a test's operation on the document, as the edit block opens one around a
// task: the host takes document changes only inside an edit.
#pragma once

#include <gtest/gtest.h>

#include "shell/hostinterface.h"

class EditScope {
public:
    explicit EditScope(const char* name = "Test") : open_(fx::StartFinaleEdit(name) != 0) {
        EXPECT_TRUE(open_) << "the host did not open the edit";
    }
    EditScope(const EditScope&) = delete;
    EditScope& operator=(const EditScope&) = delete;
    ~EditScope() { End(); }

    // Keeps the changes, as a task that succeeded.
    void End() {
        if (open_) {
            EXPECT_NE(fx::EndFinaleEdit(), 0) << "the host refused to end the edit";
        }
        open_ = false;
    }
    // Rolls the changes back, as a task that failed.
    void Cancel() {
        if (open_) {
            EXPECT_NE(fx::CancelFinaleEdit(), 0);
        }
        open_ = false;
    }

private:
    bool open_;
};
