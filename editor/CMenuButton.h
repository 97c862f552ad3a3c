#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

// A text button that shows a short numbered list as a popup menu, ticks the
// selected item and remembers the user's choice. Items must be added with the
// ids 1, 2, 3 and so on; they are shown in that order.
//
// The menu runs without a nested modal loop: a click opens it and tells the
// listeners with wasItemChosen() false; when the user picks an item, the button
// clicks itself once more, and the listeners see the choice.
class CMenuButton : public juce::TextButton
{
public:
    static constexpr int kMaxItems = 64;

    explicit CMenuButton(const juce::String& name);
    ~CMenuButton() override;

    // Ids outside 0 to kMaxItems - 1 are refused.
    void addItem(int id, const juce::String& text, bool ticked);
    int getSelectedId() const { return selectedId; }
    // `star` marks the selected item's text with " *" in the menu.
    void setSelectedId(int id, bool star);
    bool wasItemChosen() const { return itemChosen; }
    void dismissMenu();

protected:
    void clicked() override;
    // Shows the filled menu attached to the button; `closed` receives the
    // chosen id, or 0 when the menu closes without a choice.
    virtual void showMenu(juce::PopupMenu& filledMenu, std::function<void(int)> closed);

private:
    struct Item
    {
        int id = 0;
        juce::String text;
    };

    void fillMenu();
    void menuClosed(int result);

    juce::PopupMenu menu;
    std::array<Item, kMaxItems> items;
    int selectedId = 0;
    int itemCount = 0;
    bool starSelected = false;
    bool itemChosen = false;
    bool deliveringChoice = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CMenuButton)
};
