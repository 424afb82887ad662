/*
 * Sets the menu's look and feel from its owning component, then shows it asynchronously with the
 * result callback.
 */
#include "editor/EditorPopupMenu.h"

namespace vorla
{
void showEditorMenu (const juce::Component& shownFor, juce::PopupMenu menu, const juce::PopupMenu::Options& options,
                     std::function<void (int)> onResult)
{
    menu.setLookAndFeel (&shownFor.getLookAndFeel());
    menu.showMenuAsync (options, std::move (onResult));
}
} // namespace vorla
