/*
 * Builds the brand chilli and its popup menu, turns menu choices into host-notified toggles of the
 * showTooltips and showScopes parameters, and runs the editor's single update check. A click on
 * the chilli builds a fresh menu from the current parameter values and passes a result callback to
 * showEditorMenu. That callback and the update check's answer each carry a SafePointer, so they do
 * nothing if the editor is deleted before they run. The update check is tried only once the editor
 * has a peer, and updateCheckConsidered keeps it to one try per editor.
 */
#include "editor/VorlaZoralClipperEditor.h"

#include "editor/BuildStamp.h"
#include "editor/EditorPopupMenu.h"
#include "engine/VorlaZoralClipperProcessor.h"
#include "update/MakerWebServer.h"
#include "update/UpdateCheckSettings.h"
#include "update/VorlaRemoteVersion.h"

// The header's brand chilli with its menu, and the update pill's daily check.

namespace
{
// Item IDs start at 1 because onChilliMenuResult reads 0 as a dismissed menu; the version and
// build items are added disabled, so the switch never sees them.
enum ChilliMenuItem
{
    visitSiteItem = 1,
    tooltipsItem = 2,
    largeScopesItem = 3,
    versionItem = 900,
    buildStampItem = 901
};

// Reads the parameter's real value rather than its normalised one, so a bool or choice parameter
// counts as on at 0.5 and above; a missing parameter counts as off.
bool isOn (const juce::RangedAudioParameter* parameter)
{
    return parameter != nullptr && parameter->convertFrom0to1 (parameter->getValue()) >= 0.5f;
}

// The gesture brackets the change so the host records one edit; a missing parameter is ignored.
void toggleInGesture (juce::RangedAudioParameter* parameter)
{
    if (parameter == nullptr)
        return;

    parameter->beginChangeGesture();
    // For example, a parameter that is currently on gets normalised 0, and one that is off gets 1.
    parameter->setValueNotifyingHost (isOn (parameter) ? 0.0f : 1.0f);
    parameter->endChangeGesture();
}
} // namespace

void VorlaZoralClipperEditor::configureBrandChilli()
{
    brandChilli = std::make_unique<VorlaBrandChilli>();
    brandChilli->setMouseCursor (juce::MouseCursor::PointingHandCursor);
    brandChilli->setTooltip ("Vorla's Zoral menu: website, tooltips, large scopes, version info.");
    brandChilli->setLogoFromSvg (VorlaBrandChilli::logoSvg);
    brandChilli->onClick = [this] { showChilliMenu(); };
}

// Checkmarks are read from the parameters each time the menu is built, so they also follow changes
// made by host automation.
juce::PopupMenu VorlaZoralClipperEditor::createChilliMenu() const
{
    auto& parameters = audioProcessor.parameterState;
    const auto* showTooltips = parameters.getParameter (vorla::ids::showTooltips);
    const auto* showScopes = parameters.getParameter (vorla::ids::showScopes);

    juce::PopupMenu menu;
    menu.addItem (visitSiteItem, juce::String ("Visit ") + vorla::makerWebHost);
    menu.addSeparator();
    menu.addItem (tooltipsItem, "Tooltips", true, isOn (showTooltips));
    menu.addItem (largeScopesItem, "Large scopes", true, isOn (showScopes));
    menu.addSeparator();
    menu.addItem (versionItem, juce::String ("Version ") + vorla::localVersionString, false);
    menu.addItem (buildStampItem, juce::String ("Built ") + vorla::buildStampText, false);
    return menu;
}

void VorlaZoralClipperEditor::showChilliMenu()
{
    auto options = juce::PopupMenu::Options().withParentComponent (this);

    // Without the chilli, the menu is placed only within the editor.
    if (brandChilli != nullptr)
        options = options.withTargetComponent (brandChilli.get());

    // The SafePointer turns null if the editor is deleted before a choice is made, which
    // onChilliMenuResult checks.
    vorla::showEditorMenu (*this, createChilliMenu(), options,
                           [safeThis = juce::Component::SafePointer<VorlaZoralClipperEditor> (this)] (int result)
                           { onChilliMenuResult (safeThis, result); });
}

void VorlaZoralClipperEditor::onChilliMenuResult (juce::Component::SafePointer<VorlaZoralClipperEditor> editor, int result)
{
    if (editor == nullptr || result == 0)
        return;

    auto& parameters = editor->audioProcessor.parameterState;

    switch (result)
    {
        case tooltipsItem:
            toggleInGesture (parameters.getParameter (vorla::ids::showTooltips));
            break;

        case largeScopesItem:
            toggleInGesture (parameters.getParameter (vorla::ids::showScopes));
            break;

        case visitSiteItem:
            vorla::productPageUrl().launchInDefaultBrowser();
            break;

        default:
            break;
    }
}

//==============================================================================
void VorlaZoralClipperEditor::parentHierarchyChanged()
{
    // This runs when the editor is added to or removed from a parent, which is when it may gain a
    // peer.
    startUpdateCheckWhenShown();
}

void VorlaZoralClipperEditor::startUpdateCheckWhenShown()
{
    // A window of its own on the screen, directly or inside the host's.
    if (updateCheckConsidered || getPeer() == nullptr)
        return;

    // Set before the check, so later hierarchy changes never retry, even when preparing throws or
    // says no check is due.
    updateCheckConsidered = true;
    bool due = false;

    // An exception while preparing is treated as "not due", so it cannot stop the editor from
    // opening.
    try
    {
        due = vorla::prepareUpdateCheck();
    }
    catch (...)
    {
    }

    if (due && launchUpdateCheck != nullptr)
        launchUpdateCheck ([safeThis = juce::Component::SafePointer<VorlaZoralClipperEditor> (this)] (bool newer)
                           { onUpdateCheckResult (safeThis, newer); });
}

void VorlaZoralClipperEditor::onUpdateCheckResult (juce::Component::SafePointer<VorlaZoralClipperEditor> editor, bool newer)
{
    if (editor == nullptr)
        return;

    // An answer of false also hides the pill; resized then lays the header out again with or
    // without it.
    editor->updatePill.setVisible (newer);
    vorla::saveUpdateCheckResult (newer);
    editor->resized();
}
