// Every framework control bound to a list shows the item the plug-in plays: the same index from the same host value,
// at and beside every item boundary of lists of several sizes.
#include "CDmoControls.h"
#include "GuiFixture.h"
#include "ListCases.h"
#include "ZControls.h"
#include "ZDial.h"
#include "ZMatrixMenu.h"

#include <gtest/gtest.h>

#include <memory>

using namespace guitest;

namespace {

class ListControlTest : public GuiTest
{
};

TEST_F(ListControlTest, EveryListControlShowsTheItemThatPlays)
{
    for (int count : listcases::kSizes) {
        const ZParamInfo record = listcases::listRecord(count);
        ZRadioButton radio(CRect(0, 0, 20, 20), nullptr, 0, count, 20, kZVertical, nullptr);
        ZRotarySwitch rotary(CRect(0, 0, 20, 20), nullptr, 0, count, 20, nullptr);
        auto menu = std::make_unique<ZMatrixMenu>(editor, CRect(10, 30, 40, 50), editor, 20100, nullptr, nullptr, 0, 1,
                                                  count);
        for (int i = 0; i < count; ++i)
            menu->appendItem(record.strings[i]);
        CDmoDrawString text(CRect(0, 0, 60, 14), nullptr, 0, nullptr);
        CDmoAnimDial dial(CRect(0, 0, 10, 10), nullptr, 0, count, 10, nullptr);
        radio.bindParameter(record);
        rotary.bindParameter(record);
        menu->bindParameter(record);
        text.bindParameter(record);
        dial.bindParameter(record);
        for (const listcases::Case& c : listcases::boundaryCases(count)) {
            SCOPED_TRACE(testing::Message() << count << " items, value " << c.value << ", item " << c.item);
            radio.setValue(c.value);
            EXPECT_EQ(radio.getIntegerValue(), c.item) << "radio button";
            rotary.setValue(c.value);
            EXPECT_EQ(rotary.getIntegerValue(), c.item) << "rotary switch";
            menu->setValue(c.value);
            EXPECT_EQ(menu->getIntegerValue(), c.item) << "matrix menu";
            EXPECT_TRUE(menu->isItemChecked(c.item)) << "matrix menu check mark";
            if (c.item > 0) {
                EXPECT_FALSE(menu->isItemChecked(c.item - 1)) << "matrix menu check mark";
            }
            if (c.item + 1 < count) {
                EXPECT_FALSE(menu->isItemChecked(c.item + 1)) << "matrix menu check mark";
            }
            text.setValue(c.value);
            EXPECT_EQ(text.valueText(), record.strings[c.item]) << "draw string";
            dial.setValue(c.value);
            EXPECT_EQ(dial.frameOffset(), 10 * c.item) << "list dial";
        }
    }
    // The case that showed the fault: a host's 0.5 on a list of 12 plays item 5, and every control shows 5.
    EXPECT_EQ(listIndex(listcases::listRecord(12), 0.5f), 5);
}

} // namespace
