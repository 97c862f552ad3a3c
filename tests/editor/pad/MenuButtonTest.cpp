/*
 * Checks the drop-down button's menu contents, ticks, stars and listener notifications without a
 * desktop: a subclass records the filled menu instead of showing it and holds its close callback,
 * and each test runs that callback by hand as a user's choice or dismissal would. Clicks and
 * closes reach the listener only through the message queue, so the tests deliver pending messages
 * before checking what the listener saw.
 */
#include "PadTestRig.h"

#include "editor/CMenuButton.h"

#include <vector>

namespace
{
// One recorded menu entry; equality lets gtest compare a whole shown list with an expected one.
struct ShownItem
{
    int id;
    juce::String text;
    bool ticked;

    bool operator==(const ShownItem& other) const
    {
        return id == other.id && text == other.text && ticked == other.ticked;
    }
};

// A menu button whose menu is read instead of shown, since no desktop window can
// be made here; the test closes it as the user would.
class ObservedMenuButton : public CMenuButton
{
public:
    using CMenuButton::CMenuButton;

    // True exactly while the close callback of the last showing is still held.
    bool isShowing() const { return static_cast<bool>(whenClosed); }
    void close(int result)
    {
        // Moved out and nulled before the call, since a moved-from std::function has an
        // unspecified state, and if the callback shows the menu again the fresh callback it stores
        // must not be wiped afterwards. Call only while showing: running an empty callback throws.
        auto closed = std::move(whenClosed);
        whenClosed = nullptr;
        closed(result);
    }

    std::vector<ShownItem> shown;

protected:
    void showMenu(juce::PopupMenu& filledMenu, std::function<void(int)> closed) override
    {
        shown.clear();
        for (juce::PopupMenu::MenuItemIterator it(filledMenu); it.next();)
        {
            const auto& item = it.getItem();
            // Every item the button puts in its menu must be enabled.
            EXPECT_TRUE(item.isEnabled);
            shown.push_back({item.itemID, item.text, item.isTicked});
        }
        whenClosed = std::move(closed);
    }

private:
    std::function<void(int)> whenClosed;
};

// An input-range menu of seven items with the fourth ticked, and what its
// listener sees at each notification.
class MenuButtonTest : public ::testing::Test, public juce::Button::Listener
{
protected:
    // Adding ids 1 to 7 with only id 4 ticked leaves 4 selected, as the first test checks.
    MenuButtonTest()
    {
        button.addListener(this);
        for (int id = 1; id <= 7; ++id)
            button.addItem(id, "range " + juce::String(id), id == 4);
    }

    // Each pair holds the selection and whether the showing ended in a choice, both read at the
    // moment of the notification.
    void buttonClicked(juce::Button*) override { notified.push_back({button.getSelectedId(), button.wasItemChosen()}); }

    void click()
    {
        button.triggerClick();
        deliverMessages();
    }

    // starredId appends " *" to that item's text, the way a starred selection reads in the menu.
    std::vector<ShownItem> rangesTickedAt(int tickedId, int starredId = 0) const
    {
        std::vector<ShownItem> items;
        for (int id = 1; id <= 7; ++id)
            items.push_back({id, "range " + juce::String(id) + (id == starredId ? " *" : ""), id == tickedId});
        return items;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    ObservedMenuButton button{"input"};
    std::vector<std::pair<int, bool>> notified;
};
} // namespace

TEST_F(MenuButtonTest, MenuShowsTheItemsInIdOrderWithTheSelectedOneTicked)
{
    EXPECT_EQ(button.getButtonText(), "input");
    EXPECT_TRUE(button.getTooltip().isEmpty());
    EXPECT_EQ(button.getSelectedId(), 4);

    click();
    ASSERT_TRUE(button.isShowing());
    EXPECT_EQ(button.shown, rangesTickedAt(4));
}

TEST_F(MenuButtonTest, ChoosingAnItemSelectsItAndTellsTheListenersAfterwards)
{
    click();
    ASSERT_EQ(notified.size(), 1u);
    EXPECT_EQ(notified[0], std::make_pair(4, false)) << "the opening click carries no choice";

    // Choosing 6 selects it once messages are delivered, and the listener gets a second
    // notification that carries the choice.
    button.close(6);
    deliverMessages();
    EXPECT_EQ(button.getSelectedId(), 6);
    EXPECT_TRUE(button.wasItemChosen());
    ASSERT_EQ(notified.size(), 2u);
    EXPECT_EQ(notified[1], std::make_pair(6, true));
    EXPECT_FALSE(button.isShowing());

    click();
    EXPECT_FALSE(button.wasItemChosen()) << "describes only the last showing";
    EXPECT_EQ(button.shown, rangesTickedAt(6));
    EXPECT_EQ(notified.size(), 3u);
}

TEST_F(MenuButtonTest, ClosingWithoutAChoiceKeepsTheSelection)
{
    click();
    // A result of 0 closes without choosing: the selection stays and no further notification
    // arrives.
    button.close(0);
    deliverMessages();
    EXPECT_EQ(button.getSelectedId(), 4);
    EXPECT_FALSE(button.wasItemChosen());
    EXPECT_EQ(notified.size(), 1u);

    click();
    EXPECT_EQ(button.shown, rangesTickedAt(4));
}

TEST_F(MenuButtonTest, DismissingEmptiesTheMenuSoTheNextClickShowsItAgain)
{
    button.dismissMenu();
    EXPECT_EQ(button.getSelectedId(), 4);
    EXPECT_FALSE(button.isShowing());

    click();
    ASSERT_TRUE(button.isShowing());
    button.dismissMenu();
    // close(0) still runs the callback left over from the dismissed showing.
    button.close(0);
    click();
    EXPECT_TRUE(button.isShowing()) << "a dismissed menu must not block the next showing";
    EXPECT_EQ(button.shown, rangesTickedAt(4));
}

TEST_F(MenuButtonTest, StarredSelectionReadsItsTextFollowedByAStar)
{
    // Passing true stars the selection; after choosing 5 the star moves with it to item 5.
    button.setSelectedId(3, true);
    click();
    EXPECT_EQ(button.shown, rangesTickedAt(3, 3));
    button.close(5);
    deliverMessages();
    click();
    EXPECT_EQ(button.shown, rangesTickedAt(5, 5));
}

TEST_F(MenuButtonTest, PresetMenuStartsUntickedAndRefusesIdsOutsideTheTable)
{
    ObservedMenuButton presets("preset");
    // Ids -1, 64 and 1000 are refused even when added ticked, so the selection stays 0; ids 1 to
    // 14 are then added unticked.
    for (const int id : {-1, 64, 1000})
        presets.addItem(id, "bad", true);
    EXPECT_EQ(presets.getSelectedId(), 0);
    for (int id = 1; id <= 14; ++id)
        presets.addItem(id, "preset " + juce::String(id), false);
    EXPECT_EQ(presets.getSelectedId(), 0);

    presets.triggerClick();
    deliverMessages();
    ASSERT_EQ(presets.shown.size(), 14u);
    for (size_t i = 0; i < presets.shown.size(); ++i)
    {
        EXPECT_EQ(presets.shown[i].id, static_cast<int>(i) + 1);
        EXPECT_FALSE(presets.shown[i].ticked);
    }
    presets.close(0);
}

TEST_F(MenuButtonTest, ItemsNeverAddedAreLeftOut)
{
    ObservedMenuButton sparse("sparse");
    sparse.addItem(1, "one", false);
    sparse.addItem(3, "three", true);
    sparse.triggerClick();
    deliverMessages();
    // Item 3 was added ticked, yet it is not listed.
    const std::vector<ShownItem> expected = {{1, "one", false}};
    EXPECT_EQ(sparse.shown, expected) << "two items added, shown up to id 2, and id 2 was never added";
    sparse.close(0);
}
