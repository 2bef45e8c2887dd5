#include "resources/standinmodule.h"

#include "platform/standin/modules.h"

namespace resources {
namespace {

constexpr WORD DialogResourceType = 5;

// Each char becomes one UTF-16 unit, which is right only while the texts are ASCII.
std::u16string Widened(std::string_view ascii) { return {ascii.begin(), ascii.end()}; }

std::vector<BYTE> Bytes(const std::vector<WORD>& words) {
    std::vector<BYTE> bytes;
    bytes.reserve(words.size() * 2);
    for (WORD word : words) {
        // Low byte first, as Windows lays out words in memory: 0x1234 becomes 34 12.
        bytes.push_back(static_cast<BYTE>(word & 0xFF));
        bytes.push_back(static_cast<BYTE>(word >> 8));
    }
    return bytes;
}

}  // namespace

win32standin::DialogTemplate TemplateOf(const Dialog& dialog) {
    win32standin::DialogTemplate made;
    made.style = dialog.style;
    made.exStyle = dialog.exStyle;
    made.x = dialog.x;
    made.y = dialog.y;
    made.cx = dialog.cx;
    made.cy = dialog.cy;
    made.caption = Widened(dialog.caption);
    made.pointSize = dialog.font.pointSize;
    made.weight = dialog.font.weight;
    made.italic = dialog.font.italic;
    made.charset = dialog.font.charset;
    made.typeface = Widened(dialog.font.typeface);
    for (const DialogItem& item : dialog.items) {
        // Items are appended in the description's order, which sets creation and tab order.
        win32standin::DialogItemTemplate madeItem;
        madeItem.exStyle = item.exStyle;
        madeItem.style = item.style;
        madeItem.x = item.x;
        madeItem.y = item.y;
        madeItem.cx = item.cx;
        madeItem.cy = item.cy;
        madeItem.id = item.id;
        madeItem.className = Widened(item.className);
        madeItem.text = Widened(item.text);
        made.items.push_back(std::move(madeItem));
    }
    return made;
}

HMODULE RegisterStandInModule() {
    win32standin::ResourceTable table;
    table[{DialogResourceType, TaskDialogID}] =
        Bytes(win32standin::WriteDialogTemplate(TemplateOf(TaskDialog())));
    return win32standin::RegisterModule(ModuleFileName, {}, std::move(table));
}

}  // namespace resources
