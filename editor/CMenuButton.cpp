/*
 * Implements a text button whose click opens an asynchronous popup menu built from a fixed array
 * of items indexed by id. When the menu closes with a choice, the button records it and clicks
 * itself once more so that its listeners see the choice.
 */
#include "editor/CMenuButton.h"

#include <algorithm>

CMenuButton::CMenuButton(const juce::String& name) : juce::TextButton(name) {}

CMenuButton::~CMenuButton() = default;

void CMenuButton::addItem(int id, const juce::String& text, bool ticked)
{
    // Ids outside the array are ignored.
    if (id < 0 || id >= kMaxItems)
        return;
    items[static_cast<size_t>(id)] = {id, text};
    if (ticked)
        selectedId = id;
    // Counts the calls, capped at kMaxItems - 1; fillMenu reads slots 1 to itemCount, so after
    // adding ids 1, 2 and 3 it shows exactly those.
    itemCount = std::min(itemCount + 1, kMaxItems - 1);
}

void CMenuButton::setSelectedId(int id, bool star)
{
    selectedId = id;
    starSelected = star;
}

void CMenuButton::dismissMenu()
{
    // A non-empty menu means this button's popup is open.
    if (menu.getNumItems() > 0)
        juce::PopupMenu::dismissAllActiveMenus();
    menu.clear();
}

void CMenuButton::clicked()
{
    // This is the self-click sent from menuClosed; it reaches the listeners but does not reopen
    // the menu.
    if (deliveringChoice)
    {
        deliveringChoice = false;
        return;
    }
    // A menu is already open, so a second click does nothing.
    if (menu.getNumItems() > 0)
        return;

    itemChosen = false;
    fillMenu();
    // The SafePointer turns the callback into a no-op if the button is deleted before the menu
    // closes.
    showMenu(menu, [button = juce::Component::SafePointer<CMenuButton>(this)](int result) {
        if (button != nullptr)
            button->menuClosed(result);
    });
}

// The skin draws the menu as it draws the button.
void CMenuButton::showMenu(juce::PopupMenu& filledMenu, std::function<void(int)> closed)
{
    filledMenu.setLookAndFeel(&getLookAndFeel());
    filledMenu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(this), std::move(closed));
}

// Entries never added have id 0, which a menu cannot return; they are left out.
void CMenuButton::fillMenu()
{
    for (int i = 1; i <= itemCount; ++i)
    {
        const auto& item = items[static_cast<size_t>(i)];
        if (item.id == 0)
            continue;
        const bool ticked = i == selectedId;
        menu.addItem(item.id, ticked && starSelected ? item.text + " *" : item.text, true, ticked);
    }
}

void CMenuButton::menuClosed(int result)
{
    itemChosen = result > 0;
    if (itemChosen)
        selectedId = result;
    menu.clear();
    if (itemChosen)
    {
        // Set before triggerClick so that clicked() recognises the click it sends.
        deliveringChoice = true;
        triggerClick();
    }
}
