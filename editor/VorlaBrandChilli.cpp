/*
 * Draws the header's chilli logo and handles clicks on it. setLogoFromSvg parses SVG text into
 * logoDrawable, and paint draws that Drawable centred, shrinking it only when the component is too
 * small. When no Drawable exists, paint uses drawFallbackChilli, which builds a simpler chilli
 * from a rounded bar and a rotated ellipse scaled to the component. A left single click calls
 * onClick when it is set, and otherwise opens the product page in the default browser.
 */
#include "editor/VorlaBrandChilli.h"

#include "update/MakerWebServer.h"

// The logo artwork is a raw string literal, so its quotes and line breaks need no escaping; paint
// only draws it after it has been passed to setLogoFromSvg.
const char* const VorlaBrandChilli::logoSvg =
    R"svg(<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 112 148" width="112" height="148">
<defs>
<linearGradient id="gBody" x1="0%" y1="100%" x2="0%" y2="0%">
<stop offset="0%" stop-color="#7F1717"/>
<stop offset="45%" stop-color="#E53935"/>
<stop offset="100%" stop-color="#FF5252"/>
</linearGradient>
<linearGradient id="gStem" x1="30%" y1="0%" x2="80%" y2="100%">
<stop offset="0%" stop-color="#66BB6A"/>
<stop offset="100%" stop-color="#2E7D32"/>
</linearGradient>
</defs>
<path d="M36 44 C42 33 54 30 60 32 C60 21 64 11 74 5 C77 3 80 6 78 9 C70 16 67 24 67 32 C75 32 83 36 88 43 C80 48 71 44 65 48 C58 44 46 49 36 44 Z" fill="url(#gStem)" stroke="#1B5E20" stroke-width="1.6" stroke-linejoin="round"/>
<path d="M66 34 C73 25 86 22 95 26 C89 35 77 39 66 34 Z" fill="#388E3C" stroke="#1B5E20" stroke-width="1.2" stroke-linejoin="round" opacity="0.92"/>
<path d="M40 46 C29 52 26 68 29 86 C32 104 28 124 14 142 C34 138 52 121 63 99 C73 78 84 60 83 47 C74 41 53 40 40 46 Z" fill="url(#gBody)" stroke="#5D1010" stroke-width="2" stroke-linejoin="round"/>
<path d="M42 58 C47 74 46 96 37 117" fill="none" stroke="#B71C1C" stroke-width="1.1" stroke-linecap="round" opacity="0.45"/>
<path d="M60 55 C64 72 60 91 51 108" fill="none" stroke="#B71C1C" stroke-width="1.1" stroke-linecap="round" opacity="0.45"/>
<path d="M45 50 C38 58 36 71 38 84 C42 71 47 60 56 51 C53 48 48 48 45 50 Z" fill="#FFCDD2" opacity="0.42"/>
<ellipse cx="48" cy="72" rx="6" ry="22" transform="rotate(-18 48 72)" fill="#FFFFFF" opacity="0.14"/>
</svg>)svg";

VorlaBrandChilli::~VorlaBrandChilli()
{
    // The Drawable and the click callback are released in the destructor body, before the
    // Component base is destroyed.
    logoDrawable.reset();
    onClick = nullptr;
}

bool VorlaBrandChilli::setLogoFromSvg (const juce::String& svgText)
{
    // The old logo is dropped first, so a failed parse leaves logoDrawable null and paint falls
    // back to the drawn chilli rather than keeping a stale logo.
    logoDrawable.reset();

    // parseXML gives null for text that is not XML, and createFromSVG can also give null; either
    // way the result is false and the fallback is drawn.
    if (auto svg = juce::parseXML (svgText))
        logoDrawable = juce::Drawable::createFromSVG (*svg);

    // Repaints after a success and after a failure, since either outcome can change what is shown.
    repaint();
    return logoDrawable != nullptr;
}

void VorlaBrandChilli::mouseUp (const juce::MouseEvent& e)
{
    // Only a plain left single click acts: a right press is ignored, and so is the second press of
    // a double-click, where the click count is 2.
    if (e.mods.isRightButtonDown() || e.getNumberOfClicks() != 1)
        return;

    // An assigned onClick replaces the default action of opening the product page.
    if (onClick != nullptr)
        onClick();
    else
        vorla::productPageUrl().launchInDefaultBrowser();
}

void VorlaBrandChilli::paint (juce::Graphics& g)
{
    if (logoDrawable != nullptr)
    {
        // Centred, and only ever reduced: a component larger than the artwork shows it at its
        // natural size, while a smaller one scales it down with the aspect ratio kept.
        logoDrawable->drawWithin (g, getLocalBounds().toFloat(),
                                  juce::RectanglePlacement::xMid | juce::RectanglePlacement::yMid
                                      | juce::RectanglePlacement::onlyReduceInSize,
                                  1.0f);
        return;
    }

    vorla::drawFallbackChilli (g, (float) getWidth(), (float) getHeight());
}

// Every size is a share of the inner area left after a margin of 12% of the width on each side;
// for example, width 100 and height 120 give margin 12 and an inner area of 76 x 96.
void vorla::drawFallbackChilli (juce::Graphics& g, float width, float height)
{
    const float margin = 0.12f * width;
    const float innerW = width - 2.0f * margin;
    const float innerH = height - 2.0f * margin;
    // Both lambdas return 0 when the margins use up the whole width or height (height below 0.24
    // of the width makes innerH negative), so no negative sizes reach the drawing calls.
    const auto ofWidth = [innerW] (float share) { return innerW > 0.0f ? share * innerW : 0.0f; };
    const auto ofHeight = [innerH] (float share) { return innerH > 0.0f ? share * innerH : 0.0f; };

    const float cx = margin + 0.5f * innerW;
    // The centre is moved down by 6% of the inner height; in the 100 x 120 example, cy = 12 + 48 +
    // 5.76 = 65.76.
    const float cy = margin + 0.5f * innerH + ofHeight (0.06f);

    const float stemHalf = ofWidth (0.12f);
    const float bodyH = ofHeight (0.62f);
    const float bodyW = ofWidth (0.38f);

    g.setColour (juce::Colour (0xff2e7d32));
    // The stem is a rounded bar centred on cx, with its top 0.82 body heights above cy and 0.18
    // inner heights tall; with bodyH = 59.52, its top is at about 65.76 - 48.81 = 16.95 and it is
    // 17.28 tall.
    g.fillRoundedRectangle (cx - stemHalf, cy - 0.82f * bodyH, 2.0f * stemHalf, ofHeight (0.18f), 0.4f * stemHalf);

    juce::Path body;
    // The ellipse starts 0.35 body heights above cy, so most of the body hangs below the centre;
    // the body is then turned by 0.12 pi, about 21.6 degrees, around (cx, cy).
    body.addEllipse (cx - 0.5f * bodyW, cy - 0.35f * bodyH, bodyW, bodyH);
    body.applyTransform (juce::AffineTransform::rotation (0.12f * juce::MathConstants<float>::pi, cx, cy));

    g.setColour (juce::Colour (0xffe53935));
    g.fillPath (body);
    g.setColour (juce::Colour (0xffb71c1c));
    // The outline width grows with the height but never falls below one pixel.
    g.strokePath (body, juce::PathStrokeType (juce::jmax (1.0f, 0.035f * height), juce::PathStrokeType::mitered,
                                              juce::PathStrokeType::butt));

    // The highlight sits in the rotated body's bounding box, shrunk on every side by 22% of its
    // width; on a flat, wide body the height can shrink to nothing, and the check below then skips
    // the highlight.
    auto box = body.getBounds();
    box = box.reduced (0.22f * box.getWidth());

    if (box.getWidth() > 0.0f && box.getHeight() > 0.0f)
    {
        g.setColour (juce::Colour (0xfff48fb1));
        g.fillEllipse (box.withSizeKeepingCentre (0.42f * box.getWidth(), 0.38f * box.getHeight()));
    }
}
