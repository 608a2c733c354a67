// The fourteen builders of the editor's controls: classes, places, tags, bitmaps, dial units and page lists, and
// what comes back from the state saved at the last close.
#include "StriplineEditor.h"
#include "StriplineGraphs.h"
#include "StriplineTables.h"
#include "StriplineViews.h"
#include "files/Libraries.h"
#include "gui/CDmoControls.h"

#include <cstdio>
#include <string>

using namespace stripline;

namespace {

// Each filmstrip dial has 31 frames of 27 pixels, matching the 27 × 27 dial rectangle.
constexpr int kDialFrames = 31;
constexpr int kDialFrameHeight = 27;

// The library names keep their trailing spaces in the menus.
std::string libraryName(const LibraryName& name)
{
    return std::string(name.data(), name.size());
}

} // namespace

// Stores the rectangle as it is now. A page of -1 adds nothing, so controls built with -1 belong
// to no list and stay shown.
void StriplinePluginEditor::addToPage(int page, CControl* control)
{
    if (page >= 0 && page < kNumPages && control != nullptr)
        pageLists[static_cast<std::size_t>(page)].push_back(PageEntry{control, control->getViewSize()});
}

void StriplinePluginEditor::buildDialUnit(long tag, int x, int y, long dialBitmap, long displayBitmap, bool equaliser,
                                          int page, bool switchDial)
{
    // Both dynamics pages share one group per parameter, so their dials and displays move together.
    auto* group = dynamic_cast<CDmoControlGroup*>(findControl(tag, 0));
    // Threshold and attack appear on both dynamics pages. Whichever page is built first makes the
    // group, and the second page's dial and display join it.
    if (group == nullptr) {
        group = new CDmoControlGroup(this, tag);
        addControl(group);
    }
    const CRect dialRect(x, y, x + 27, y + 27);
    CControl* dial = nullptr;
    if (switchDial) {
        // A two-frame switch drawn in dial form; it is used for the equaliser's filter on/off.
        dial = new CDmoAnimDial(dialRect, group, tag, 2, kDialFrameHeight, getBitmap(dialBitmap));
    } else {
        auto* d = new ZAnimDial(dialRect, group, tag, kDialFrames, kDialFrameHeight, getBitmap(dialBitmap));
        // Turns around the middle of the 27-pixel frame.
        d->setCenter(13, 13);
        dial = d;
    }
    // The value display sits above the dial; it is 41 pixels wide on the equaliser and 37 on the
    // dynamics pages.
    const CRect displayRect = equaliser ? CRect(x - 6, y - 17, x + 35, y - 4) : CRect(x - 5, y - 19, x + 32, y - 6);
    auto* display = new CDmoDrawString(displayRect, group, tag, getBitmap(displayBitmap));
    display->setFontColor(kLabelTextColour);
    display->setHoriAlign(1);
    group->addChild(dial);
    addControl(dial);
    addToPage(page, dial);
    group->addChild(display);
    addControl(display);
    addToPage(page, display);
}

void StriplinePluginEditor::buildDynamicsLabel(long tag, int x, int y, int page, long labelTag)
{
    // The label goes above the value display, 32 to 19 pixels above the dial.
    auto* label = new CStriplineString(CRect(x - 8, y - 32, x + 35, y - 19), labelTag, getBitmap(169));
    label->setHoriAlign(1);
    label->setFont(6);
    label->setFontColor(kWhiteCColor);
    // The text is the parameter's name from its record; with no record, the label stays blank.
    if (const ZParamInfo* p = record(static_cast<int>(tag))) {
        char name[sizeof(p->name)];
        loadParamText(name, p->name, sizeof(name));
        label->setText(name);
    }
    label->setMouseEnabled(false);
    addControl(label);
    addToPage(page, label);
}

// Returns null when no menu has this tag. Both the selection and the check mark are set so the two
// agree.
CControl* StriplinePluginEditor::restoreMenu(long tag, std::int32_t selection)
{
    auto* menu = dynamic_cast<ZMatrixMenu*>(findControl(tag, 0));
    if (menu != nullptr) {
        menu->setSelection(selection);
        menu->checkOnly(selection);
    }
    return menu;
}

void StriplinePluginEditor::buildAboutButton()
{
    auto* about = new ZOnOffSwButton(CRect(8, 4, 88, 22), this, kTagAbout, getBitmap(185));
    about->setDefaultValue(0.0f);
    addControl(about);
}

void StriplinePluginEditor::buildFilePanel()
{
    auto picture = [this](long bitmap, int page) {
        auto* p = new ZPicture(CRect(9, 56, 280, 99), getBitmap(bitmap));
        p->setTag(-1);
        p->setMouseEnabled(false);
        addControl(p);
        addToPage(page, p);
    };
    // Both pictures take the same place; their page lists decide which one is shown.
    picture(183, kFileActive);
    picture(184, kFileInactive);

    auto* link = new ZOnOffButton(CRect(14, 38, 62, 52), this, kTagFilePanel, getBitmap(156), 2, 14, 0);
    link->setDefaultValue(0.0f);
    // linkValue outlives the window, so a reopened editor shows the file panel as it was left.
    link->setValue(linkValue);
    addControl(link);

    auto* name = new CStriplineString(CRect(66, 62, 215, 77), kTagFileName, getBitmap(170));
    name->setHoriAlign(0);
    name->setFont(4);
    name->setFontColor(kLabelTextColour);
    // The text starts 5 pixels inside its frame.
    name->setTextRect(CRect(71, 62, 215, 77));
    name->setMouseEnabled(false);
    name->setText(fileName.c_str());
    addControl(name);
    addToPage(kFileActive, name);

    auto* import = new ZOnOffButton(CRect(14, 61, 64, 94), this, kTagImport, getBitmap(160), 0, 33, 0);
    addControl(import);
    addToPage(kFileActive, import);
    auto* exportButton = new ZOnOffButton(CRect(225, 61, 275, 94), this, kTagExport, getBitmap(161), 0, 33, 0);
    addControl(exportButton);
    addToPage(kFileActive, exportButton);

    auto* scenes =
        new CStriplineMatrixMenu(nullptr, CRect(66, 78, 175, 94), this, kTagSceneMenu, getBitmap(171), nullptr, 0, 0);
    scenes->setCorner(2);
    scenes->setColumns(20);
    for (const std::string& s : sceneNames)
        scenes->appendItem(s.c_str(), -1);
    // With no imported scenes there is nothing to choose, so the menu ignores the mouse.
    if (sceneNames.empty())
        scenes->setMouseEnabled(false);
    scenes->setFont(4);
    scenes->setFontColor(kLabelTextColour);
    scenes->setHoriAlign(0);
    scenes->setTextRect(CRect(71, 78, 175, 94));
    addControl(scenes);
    addToPage(kFileActive, scenes);
    // Runs after addControl: restoreMenu reaches the menu only through findControl by its tag.
    restoreMenu(kTagSceneMenu, sceneSelection);

    auto* channels = new CStriplineMatrixMenu(nullptr, CRect(176, 79, 213, 93), this, kTagChannelMenu, getBitmap(172),
                                              nullptr, 0, 0);
    channels->setCorner(2);
    channels->setColumns(6);
    // 24 items, CH1 to CH24, in 6 columns.
    for (int n = 1; n <= 24; ++n) {
        char item[16]; // room for any int, so no compiler sees a possible cut
        std::snprintf(item, sizeof(item), "CH%d", n);
        channels->appendItem(item, -1);
    }
    // The channel menu is also locked until scenes exist.
    if (sceneNames.empty())
        channels->setMouseEnabled(false);
    channels->setFont(5);
    channels->setFontColor(kWhiteCColor);
    channels->setHoriAlign(0);
    channels->setTextRect(CRect(181, 79, 213, 93));
    addControl(channels);
    addToPage(kFileActive, channels);
    restoreMenu(kTagChannelMenu, channelSelection);
}

void StriplinePluginEditor::buildInputSection()
{
    // The phase button and the attenuation dial belong to no page and are always shown.
    addControl(new ZOnOffButton(CRect(52, 149, 90, 163), this, kPhase, getBitmap(157), 2, 14, 0));
    buildDialUnit(kAtt, 219, 146, 162, 167, false, -1);
}

// Each dynamics page has its own on/off button; all of them share one group bound to the switch parameter.
void StriplinePluginEditor::buildDynamicsSwitch(int page)
{
    auto* group = dynamic_cast<CDmoControlGroup*>(findControl(kDynamicsSw, 0));
    if (group == nullptr) {
        group = new CDmoControlGroup(this, kDynamicsSw);
        addControl(group);
    }
    // One button per page at the same place; the shared group keeps the two in step.
    auto* sw = new ZOnOffButton(CRect(13, 349, 51, 363), group, kDynamicsSw, getBitmap(158), 2, 14, 0);
    group->addChild(sw);
    addControl(sw);
    addToPage(page, sw);
}

// The picture in the fifth dial's corner of a dynamics page: blank on the gate page, the knee frame on the
// compressor page.
void StriplinePluginEditor::buildPagePicture(long bitmap, int page)
{
    auto* picture = new ZPicture(CRect(242, 341, 285, 405), getBitmap(bitmap));
    picture->setTag(-1);
    picture->setMouseEnabled(false);
    addControl(picture);
    addToPage(page, picture);
}

void StriplinePluginEditor::buildGatePage()
{
    gateGraph = new CStriplineGateGraph(CRect(30, 228, 121, 319), getBitmap(181));
    gateGraph->setGraphColor(kGraphLineColour);
    // Sets each graph input's limits from its parameter record. Without a record, the limits stay
    // 0..0 and the input always draws as 0.
    auto limits = [this](int index, auto setter) {
        if (const ZParamInfo* p = record(index))
            (gateGraph->*setter)(static_cast<int>(p->min), static_cast<int>(p->max));
    };
    limits(kThreshold, &CStriplineLineGraph::setThresholdLimits);
    limits(kRange, &CStriplineLineGraph::setRangeLimits);
    limits(kAttack, &CStriplineLineGraph::setAttackLimits);
    limits(kDecay, &CStriplineLineGraph::setDecayLimits);
    limits(kHold, &CStriplineLineGraph::setHoldLimits);
    gateGraph->setMouseEnabled(false);
    addControl(gateGraph);
    addToPage(kGatePage, gateGraph);

    buildDynamicsSwitch(kGatePage);

    // The dials sit on a grid of two columns (207 and 250) and three rows (243, 307 and 371).
    const struct
    {
        long tag;
        int x;
        int y;
    } units[] = {
        {kThreshold, 207, 243}, {kRange, 250, 243}, {kAttack, 207, 307}, {kDecay, 250, 307}, {kHold, 207, 371}};
    for (const auto& u : units) {
        buildDialUnit(u.tag, u.x, u.y, 163, 167, false, kGatePage);
        buildDynamicsLabel(u.tag, u.x, u.y, kGatePage);
    }
    // The gate page has only five dials, so the sixth corner holds a blank picture.
    buildPagePicture(174, kGatePage);
}

void StriplinePluginEditor::buildCompressorPage()
{
    compGraph = new CStriplineCompGraph(CRect(30, 228, 121, 319), getBitmap(181));
    compGraph->setGraphColor(kGraphLineColour);
    auto limits = [this](int index, auto setter) {
        if (const ZParamInfo* p = record(index))
            (compGraph->*setter)(static_cast<int>(p->min), static_cast<int>(p->max));
    };
    limits(kThreshold, &CStriplineLineGraph::setThresholdLimits);
    limits(kRatio, &CStriplineLineGraph::setRatioLimits);
    limits(kAttack, &CStriplineLineGraph::setAttackLimits);
    limits(kRelease, &CStriplineLineGraph::setReleaseLimits);
    limits(kOutGain, &CStriplineLineGraph::setOutGainLimits);
    limits(kKnee, &CStriplineLineGraph::setKneeLimits);
    compGraph->setMouseEnabled(false);
    addControl(compGraph);
    addToPage(kCompPage, compGraph);

    buildDynamicsSwitch(kCompPage);

    const struct
    {
        long tag;
        int x;
        int y;
    } units[] = {
        {kThreshold, 207, 243}, {kRatio, 250, 243}, {kAttack, 207, 307}, {kRelease, 250, 307}, {kOutGain, 207, 371}};
    for (const auto& u : units) {
        buildDialUnit(u.tag, u.x, u.y, 163, 167, false, kCompPage);
        buildDynamicsLabel(u.tag, u.x, u.y, kCompPage);
    }
    buildPagePicture(175, kCompPage);
    buildDialUnit(kKnee, 250, 371, 163, 167, false, kCompPage);
    // The only dynamics label with its own tag; the others keep -1.
    buildDynamicsLabel(kKnee, 250, 371, kCompPage, kTagKneeLabel);
}

void StriplinePluginEditor::buildTypeText()
{
    // A text bound to the type parameter, with one control listed on both dynamics pages.
    auto* text = new CStriplineString(CRect(194, 197, 285, 212), kType, getBitmap(176));
    text->setFontColor(kWhiteCColor);
    text->setHoriAlign(0);
    text->setFont(6);
    text->setMouseEnabled(false);
    addControl(text);
    addToPage(kCompPage, text);
    addToPage(kGatePage, text);
}

void StriplinePluginEditor::buildDynamicsLibraryMenu()
{
    auto* menu = new CStriplineMatrixMenu(nullptr, CRect(59, 348, 177, 362), this, kTagDynLibrary, getBitmap(173),
                                          nullptr, 0, 0);
    menu->setCorner(2);
    menu->setColumns(10);
    for (const DynLibraryPreset& e : kDynLibrary)
        menu->appendItem(libraryName(e.name).c_str(), -1);
    menu->setFont(5);
    menu->setHoriAlign(0);
    menu->setFontColor(kLabelTextColour);
    menu->setTextRect(CRect(64, 348, 177, 362));
    // The menu pointer is at hand here, so the remembered selection is set directly rather than
    // through restoreMenu.
    menu->setSelection(dynLibrarySelection);
    menu->checkOnly(dynLibrarySelection);
    addControl(menu);
    addToPage(kCompPage, menu);
    addToPage(kGatePage, menu);
}

void StriplinePluginEditor::buildMeters()
{
    // Each frame height equals its rectangle's height: 338 - 261 = 77 and 338 - 254 = 84.
    auto meter = [this](const CRect& r, int frameHeight, int flags, long unlit, long lit, std::int16_t index) {
        auto* m = new CStriplineMeter(r, nullptr, 12, frameHeight, flags);
        m->setMouseEnabled(false);
        m->setUnlitBitmap(getBitmap(unlit));
        m->setLitBitmap(getBitmap(lit));
        addMeter(m, index);
        return m;
    };
    // The meter indices 0, 1 and 2 match getMeter.
    grMeter = meter(CRect(153, 261, 161, 338), 77, 66, 177, 178, 0);
    outMeterL = meter(CRect(167, 254, 172, 338), 84, 34, 179, 180, 1);
    outMeterR = meter(CRect(173, 254, 178, 338), 84, 34, 179, 180, 2);
}

void StriplinePluginEditor::buildEqSection()
{
    addControl(new ZOnOffButton(CRect(304, 380, 342, 394), this, kEqSw, getBitmap(159), 2, 14, 0));
    // The editor is the listener, so drags arrive in valueChanged under kTagEqGraph.
    eqGraph = new CStriplineEqGraph(CRect(317, 60, 523, 163), this, kTagEqGraph, getBitmap(182));
    eqGraph->setGraphColor(kGraphLineColour);
    eqGraph->setFillColor(kGraphFillColour);
    // These limits give gainIndex its -36..36 range and keep computeBand's shape indices inside
    // the table.
    eqGraph->setFreqLimits(5, 124);
    eqGraph->setGainLimits(-180, 180);
    addControl(eqGraph);
}

void StriplinePluginEditor::buildEqBand(int x, long qTag, long fTag, long gTag, long filterTag, int gainPage,
                                        int filterPage)
{
    // Q and frequency are always shown. The gain dial and the filter switch share the lowest row,
    // and their pages decide which one is shown.
    buildDialUnit(qTag, x, 213, 164, 168, true, -1);
    buildDialUnit(fTag, x, 272, 164, 168, true, -1);
    buildDialUnit(gTag, x, 328, 165, 168, true, gainPage);
    // The two middle bands pass -1 and have no filter switch.
    if (filterTag >= 0)
        buildDialUnit(filterTag, x, 328, 166, 168, true, filterPage, true);
}

void StriplinePluginEditor::buildLowBand()
{
    // The low band's switch is bound to the high-pass on/off parameter.
    buildEqBand(319, kLowQ, kLowF, kLowG, kHpfOn, kLowGain, kLowFilter);
}

void StriplinePluginEditor::buildLowMidBand()
{
    buildEqBand(373, kLowMidQ, kLowMidF, kLowMidG, -1, -1, -1);
}

void StriplinePluginEditor::buildHighMidBand()
{
    buildEqBand(428, kHiMidQ, kHiMidF, kHiMidG, -1, -1, -1);
}

void StriplinePluginEditor::buildHighBand()
{
    // The high band's switch is bound to the low-pass on/off parameter.
    buildEqBand(482, kHiQ, kHiF, kHiG, kLpfOn, kHighGain, kHighFilter);
}

void StriplinePluginEditor::buildEqLibraryMenu()
{
    auto* menu = new CStriplineMatrixMenu(nullptr, CRect(350, 379, 468, 393), this, kTagEqLibrary, getBitmap(173),
                                          nullptr, 0, 0);
    menu->setCorner(2);
    menu->setColumns(10);
    for (const EqLibraryPreset& e : kEqLibrary)
        menu->appendItem(libraryName(e.name).c_str(), -1);
    menu->setFont(5);
    menu->setHoriAlign(0);
    menu->setFontColor(kLabelTextColour);
    menu->setTextRect(CRect(355, 379, 468, 393));
    menu->setSelection(eqLibrarySelection);
    menu->checkOnly(eqLibrarySelection);
    // Unlike the dynamics menu, this one belongs to no page and is always shown.
    addControl(menu);
}
