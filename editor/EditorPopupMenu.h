#pragma once

#include <JuceHeader.h>

#include <functional>

namespace vorla
{
// Shows a popup menu of the editor asynchronously, drawn by the look and feel
// of `shownFor`, the component the menu belongs to (inside the editor window
// that is the editor's look and feel, with its menu colours). The framework
// draws a menu with its default look and feel unless the menu itself names
// one: neither the parent nor the target component of the options passes its
// own on. Sub-menus take the look and feel of the menu they open from. Every
// menu the editor shows goes through here.
void showEditorMenu (const juce::Component& shownFor, juce::PopupMenu menu, const juce::PopupMenu::Options& options,
                     std::function<void (int)> onResult);
} // namespace vorla
