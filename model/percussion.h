// Percussion staves and layouts.
#pragma once

#include <cstdint>

#include "model/records.h"

// The code depends on the staff, so whoever makes one sets its custom code.
class FCPercussionStaff : public __FCNoInciOther {
public:
    const char* ClassName() const override { return "FCPercussionStaff"; }
    void* GetDataBuffer() override { return data_; }
    FCPercussionStaff* CreateElement() override { return new FCPercussionStaff; }
    std::uint32_t GetTag() override { return CustomTagOr(0x6F744453); }
    std::int32_t GetDataSize() override { return sizeof data_; }

private:
    std::uint8_t data_[12] = {};
};

class FCPercussionLayoutNote : public __FCInciOther {
public:
    const char* ClassName() const override { return "FCPercussionLayoutNote"; }
    void* GetDataBuffer() override { return data_; }
    FCPercussionLayoutNote* CreateElement() override { return new FCPercussionLayoutNote; }
    std::uint32_t GetTag() override;
    std::int32_t GetDataSize() override;

private:
    std::uint8_t data_[20] = {};
};

class FCPercussionLayoutNotes : public __FCCollectionInciOther {
public:
    const char* ClassName() const override { return "FCPercussionLayoutNotes"; }
    FCPercussionLayoutNote* CreateElement() override { return new FCPercussionLayoutNote; }
    FCPercussionLayoutNote* GetItemAt(int index) const {
        return static_cast<FCPercussionLayoutNote*>(__FCCollection::GetItemAt(index));
    }
};
