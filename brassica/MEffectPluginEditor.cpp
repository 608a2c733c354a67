#include "MEffectPluginEditor.h"

#include "BrassicaTables.h"
#include "CDmoButtons.h"
#include "CDmoCmnSlider.h"
#include "CDmoDisplays.h"
#include "MEffectPlugin.h"
#include "ModalDlg.h"

#include <algorithm>

namespace {

constexpr long kBackgroundId = 500;
constexpr long kSwitchId = 156;
constexpr long kSwitchDisabledId = 158;
constexpr long kBandLinkId = 177;
constexpr long kBandLinkDisabledId = 179;
constexpr long kAutoMakeupId = 180;
constexpr long kAutoMakeupDisabledId = 182;
constexpr long kSoloId = 183;
constexpr long kSoloDisabledId = 185;
constexpr long kBypassId = 186;
constexpr long kBypassDisabledId = 188;
constexpr long kValueDisplayId = 192;
constexpr long kStepUpId = 193;
constexpr long kStepUpDisabledId = 194;
constexpr long kStepDownId = 195;
constexpr long kStepDownDisabledId = 196;
constexpr long kSliderTrackId = 197;
constexpr long kSliderHandleId = 198;
constexpr long kCrossoverTrackId = 200;
constexpr long kCrossoverHandleId = 201;
constexpr long kReductionMeterId = 203;
constexpr long kLevelMeterId = 204;
constexpr long kGraphBackgroundId = 205;
constexpr long kAboutButtonId = 206;

// Switches and radio buttons show two frames 13 pixels apart, the step buttons two frames 7 apart.
constexpr std::int32_t kSwitchFrame = 13;
constexpr std::int32_t kStepFrame = 7;
constexpr std::int32_t kSliderFillOffset = 10;
constexpr std::int32_t kRightwards = 0x01 | 0x08;
constexpr std::int32_t kReductionMeterFlags = 17; // horizontal, growing leftwards
constexpr std::int32_t kLevelMeterFlags = 66;     // vertical, growing upwards
constexpr std::int32_t kReductionLitOffset = 6;
constexpr std::int32_t kLevelLitOffset = 130;

float limit01(float v)
{
    if (!(v > 0.0f))
        return 0.0f;
    return v < 1.0f ? v : 1.0f;
}

} // namespace

int getBackgroundBitmapId()
{
    return static_cast<int>(kBackgroundId);
}

MEffectPluginEditor::MEffectPluginEditor(MEffectPlugin* plugin) : ZGuiEditor(plugin), mPlugin(plugin) {}

bool MEffectPluginEditor::open(void* parentWindow)
{
    ZGuiEditor::open(parentWindow);
    createFrame(kBackgroundId, parentWindow);
    addAboutButton();
    addLimiterSwitches();
    addSoftClipSelector();
    addSlopeSelector();
    addBandLinkSwitch();
    addAutoMakeupSwitch();
    addSoloSwitches();
    addBypassSwitches();
    addLowBand();
    addMidBand();
    addHighBand();
    addLookAheadRow();
    addCrossover();
    addGainReductionMeters();
    addLevelMeters();
    addControlsToFrame();
    setChangedTag(kAllChanged);
    update();
    return true;
}

void MEffectPluginEditor::close()
{
    ZGuiEditor::close();
    for (CDmoLineGraph*& g : mGraphs)
        g = nullptr;
    mCrossover = nullptr;
}

void MEffectPluginEditor::idle()
{
    ZGuiEditor::idle();
    // A host may idle an editor it never opened or has closed; the report waits for the window, as the plug-in's
    // own notices have told the host of the move already.
    if (frame == nullptr)
        return;
    reportInterlock();
}

void MEffectPluginEditor::reportInterlock()
{
    if (mPlugin == nullptr)
        return;
    // Compared with what the host last heard rather than with the last report: a move to 0 or back to the value
    // reported before must reach the host's automation as well.
    for (int k = 0; k < 2; ++k) {
        const float v = mPlugin->getParameter(k);
        if (v == mPlugin->heardCrossoverAt(k))
            continue;
        // Marked first: a host that idles the editor from inside the report finds nothing left to tell. Only told,
        // not set: going through setParameterAutomated would set the plug-in's parameter again.
        mPlugin->setHeardCrossover(k, v);
        mPlugin->reportAutomated(k, v);
    }
}

void MEffectPluginEditor::update()
{
    ZGuiEditor::update();
    if (getChangedTag() == kAllChanged)
        refreshGraphs();
}

void MEffectPluginEditor::applyDefaultValues()
{
    ZGuiEditor::applyDefaultValues();
    refreshGraphs();
}

// ---- builders -------------------------------------------------------------------------------------------------------

void MEffectPluginEditor::addSwitch(const CRect& size, long tag, long bitmapId, long disabledId)
{
    auto* s = new CDmoSwitchButton(size, this, tag, getBitmap(bitmapId), kSwitchFrame);
    s->setDisabledBitmap(getBitmap(disabledId));
    addControl(s);
}

void MEffectPluginEditor::addRadioSelector(long tag, const CRect* sizes, const long* bitmapIds, int count)
{
    auto* group = new CDmoRadioGroup(this, tag);
    addControl(group);
    for (int i = 0; i < count; ++i) {
        auto* b = new CDmoRadioButton(sizes[i], group, -1, getBitmap(bitmapIds[2 * i]), kSwitchFrame);
        b->setDisabledBitmap(getBitmap(bitmapIds[2 * i + 1]));
        addControl(b);
        group->addChild(b);
    }
}

void MEffectPluginEditor::addAboutButton()
{
    auto* about = new ZOnOffSwButton(CRect(6, 3, 79, 21), this, kAboutTag, getBitmap(kAboutButtonId));
    about->setDefaultValue(0.0f);
    addControl(about);
}

void MEffectPluginEditor::addLimiterSwitches()
{
    addSwitch(CRect(86, 372, 111, 385), brassica::kLimLOn, kSwitchId, kSwitchDisabledId);
    addSwitch(CRect(283, 372, 308, 385), brassica::kLimMOn, kSwitchId, kSwitchDisabledId);
    addSwitch(CRect(480, 372, 505, 385), brassica::kLimHOn, kSwitchId, kSwitchDisabledId);
    addSwitch(CRect(283, 411, 308, 424), brassica::kLookHd, kSwitchId, kSwitchDisabledId);
}

void MEffectPluginEditor::addSoftClipSelector()
{
    // "Off", "1", "2", "3"
    static const CRect sizes[] = {CRect(480, 411, 505, 424), CRect(505, 411, 530, 424), CRect(530, 411, 555, 424),
                                  CRect(555, 411, 580, 424)};
    static const long bitmaps[] = {159, 161, 162, 164, 165, 167, 168, 170};
    addRadioSelector(brassica::kSoftClip, sizes, bitmaps, 4);
}

void MEffectPluginEditor::addSlopeSelector()
{
    // "6dB", "12dB"
    static const CRect sizes[] = {CRect(86, 220, 111, 233), CRect(111, 220, 136, 233)};
    static const long bitmaps[] = {171, 173, 174, 176};
    addRadioSelector(brassica::kDivSlope, sizes, bitmaps, 2);
}

void MEffectPluginEditor::addBandLinkSwitch()
{
    auto* link =
        new CDmoSwitchButton(CRect(16, 291, 41, 304), this, kBandLinkTag, getBitmap(kBandLinkId), kSwitchFrame);
    link->setDisabledBitmap(getBitmap(kBandLinkDisabledId));
    link->setDefaultValue(0.0f);
    link->setValue(0.0f);
    addControl(link);
}

void MEffectPluginEditor::addAutoMakeupSwitch()
{
    addSwitch(CRect(16, 411, 41, 424), brassica::kCmpAuto, kAutoMakeupId, kAutoMakeupDisabledId);
}

void MEffectPluginEditor::addSoloSwitches()
{
    addSwitch(CRect(143, 195, 168, 208), brassica::kSoloL, kSoloId, kSoloDisabledId);
    addSwitch(CRect(340, 195, 365, 208), brassica::kSoloM, kSoloId, kSoloDisabledId);
    addSwitch(CRect(537, 195, 562, 208), brassica::kSoloH, kSoloId, kSoloDisabledId);
}

void MEffectPluginEditor::addBypassSwitches()
{
    addSwitch(CRect(168, 195, 193, 208), brassica::kBypsL, kBypassId, kBypassDisabledId);
    addSwitch(CRect(365, 195, 390, 208), brassica::kBypsM, kBypassId, kBypassDisabledId);
    addSwitch(CRect(562, 195, 587, 208), brassica::kBypsH, kBypassId, kBypassDisabledId);
}

void MEffectPluginEditor::addParameterRow(long tag, int top, int sliderLeft, int displayLeft)
{
    auto* group = new CDmoControlGroup(this, tag);
    addControl(group);
    auto* slider =
        new CDmoHandleSlider(CRect(sliderLeft, top + 2, sliderLeft + 101, top + 12), group, tag,
                             getBitmap(kSliderTrackId), getBitmap(kSliderHandleId), kSliderFillOffset, kRightwards);
    auto* display =
        new CDmoDrawString(CRect(displayLeft, top, displayLeft + 39, top + 14), group, tag, getBitmap(kValueDisplayId));
    auto* up = new CDmoIncDecButton(CRect(displayLeft + 39, top, displayLeft + 54, top + 7), group, tag,
                                    getBitmap(kStepUpId), kStepFrame, true);
    up->setDisabledBitmap(getBitmap(kStepUpDisabledId));
    auto* down = new CDmoIncDecButton(CRect(displayLeft + 39, top + 7, displayLeft + 54, top + 14), group, tag,
                                      getBitmap(kStepDownId), kStepFrame, false);
    down->setDisabledBitmap(getBitmap(kStepDownDisabledId));
    for (CControl* c : {static_cast<CControl*>(slider), static_cast<CControl*>(display), static_cast<CControl*>(up),
                        static_cast<CControl*>(down)}) {
        addControl(c);
        group->addChild(c);
    }
}

void MEffectPluginEditor::addBandSection(int band)
{
    const int x = kBandPixels * band;
    auto* graph =
        new CDmoLineGraph(CRect(102 + x, 54, 236 + x, 188), this, kLowGraphTag + band, getBitmap(kGraphBackgroundId));
    graph->setOrigin(CPoint(3, 4));
    graph->setYScale(21);
    graph->setXScale(21);
    graph->setWideRatios(true);
    graph->setPlotRect(CRect(105 + x, 58, 232 + x, 185));
    addControl(graph);
    mGraphs[band] = graph;

    const long first = brassica::kCmpLAtt + kBandStride * band;
    struct Row
    {
        long offset; // from the band's attack
        int top;
    };
    // Threshold, ratio, attack, release, output gain, top to bottom.
    static constexpr Row rows[] = {{2, 264}, {3, 283}, {0, 302}, {1, 321}, {4, 350}};
    for (const Row& r : rows)
        addParameterRow(first + r.offset, r.top, 86 + x, 200 + x);
}

void MEffectPluginEditor::addLookAheadRow()
{
    addParameterRow(brassica::kLookHdD, 411, 86, 200);
}

void MEffectPluginEditor::addCrossover()
{
    const CRect track(146, 221, 614, 232);
    mCrossover =
        new CDmoCmnSliderGroup(track, getBitmap(kCrossoverTrackId), getBitmap(kCrossoverHandleId), kRightwards);
    addControl(mCrossover);
    struct Point
    {
        long tag;
        int displayLeft;
    };
    static constexpr Point points[] = {{brassica::kDivFL, 240}, {brassica::kDivFH, 437}};
    for (const Point& p : points) {
        auto* group = new CDmoControlGroup(this, p.tag);
        addControl(group);
        auto* handle = new CDmoCmnSlider(track, group, p.tag, kRightwards);
        if (p.tag == brassica::kDivFL)
            mCrossover->setFirstHandle(handle);
        else
            mCrossover->setSecondHandle(handle);
        const int d = p.displayLeft;
        auto* display = new CDmoDrawString(CRect(d, 195, d + 39, 209), group, p.tag, getBitmap(kValueDisplayId));
        auto* up =
            new CDmoIncDecButton(CRect(d + 39, 195, d + 54, 202), group, p.tag, getBitmap(kStepUpId), kStepFrame, true);
        up->setDisabledBitmap(getBitmap(kStepUpDisabledId));
        auto* down = new CDmoIncDecButton(CRect(d + 39, 202, d + 54, 209), group, p.tag, getBitmap(kStepDownId),
                                          kStepFrame, false);
        down->setDisabledBitmap(getBitmap(kStepDownDisabledId));
        for (CControl* c : {static_cast<CControl*>(handle), static_cast<CControl*>(display), static_cast<CControl*>(up),
                            static_cast<CControl*>(down)}) {
            addControl(c);
            group->addChild(c);
        }
    }
}

void MEffectPluginEditor::addGainReductionMeters()
{
    for (int band = 0; band < kNumBands; ++band) {
        const int x = kBandPixels * band;
        addMeter(new CDmoVuMeter(CRect(104 + x, 249, 234 + x, 255), getBitmap(kReductionMeterId), kReductionLitOffset,
                                 kReductionMeterFlags),
                 static_cast<std::int16_t>(4 + band));
    }
}

void MEffectPluginEditor::addLevelMeters()
{
    static const CRect sizes[] = {CRect(21, 57, 27, 187), CRect(27, 57, 33, 187), CRect(42, 57, 48, 187),
                                  CRect(48, 57, 54, 187)};
    for (int m = 0; m < 4; ++m)
        addMeter(new CDmoVuMeter(sizes[m], getBitmap(kLevelMeterId), kLevelLitOffset, kLevelMeterFlags),
                 static_cast<std::int16_t>(m));
}

// ---- behaviour ------------------------------------------------------------------------------------------------------

void MEffectPluginEditor::valueChanged(CDrawContext* context, CControl* control)
{
    ZGuiEditor::valueChanged(context, control);
    if (control == nullptr)
        return;
    const long t = control->getTag();
    const float v = control->getValue();
    auto automate = [&](long tag, float value) {
        if (effect != nullptr)
            effect->setParameterAutomated(static_cast<VstInt32>(tag), value);
    };
    if (t == brassica::kDivFL || t == brassica::kDivFH) {
        automate(t, v);
        setChangedTag(kAllChanged);
        update();
    } else if (t >= brassica::kCmpLAtt && t <= brassica::kCmpHOG && (t - brassica::kCmpLAtt) % kBandStride < 5) {
        automate(t, v);
        const long band = (t - brassica::kCmpLAtt) / kBandStride;
        for (long other = 0; other < kNumBands; ++other)
            if (other != band)
                linkBandParameter(t, t + kBandStride * (other - band));
        control->setOldValue(v);
        setChangedTag(kAllChanged);
        update();
    } else if (t == kAboutTag) {
        showAbout();
        releaseAboutButton(control);
        update();
    } else if (t == kBandLinkTag || t >= kFirstEditorTag || t < 0) {
        // The link switch only gates the band link; the graphs report nothing.
    } else {
        automate(t, v);
        setChangedTag(static_cast<int>(t));
        update();
    }
}

void MEffectPluginEditor::linkBandParameter(long sourceTag, long targetTag)
{
    CControl* link = findControl(kBandLinkTag, 0);
    if (link == nullptr || link->getValue() == 0.0f)
        return;
    CControl* source = findControl(sourceTag, 0);
    CControl* target = findControl(targetTag, 0);
    if (source == nullptr || target == nullptr)
        return;
    const auto* dmo = dynamic_cast<const CDmoControl*>(source);
    const float moved = dmo != nullptr && dmo->isResetting()
                            ? target->getDefaultValue()
                            : target->getValue() + (source->getValue() - source->getOldValue());
    const float value = limit01(moved);
    target->setValue(value);
    if (effect != nullptr)
        effect->setParameterAutomated(static_cast<VstInt32>(targetTag), value);
}

void MEffectPluginEditor::setParameter(VstInt32 index, float /*value*/)
{
    // An index the plug-in does not have names no control of its: editor-own tags (the band link among them) and the
    // pictures' tag -1 must not take a host's value.
    if (frame == nullptr || mEffect == nullptr || index < 0 || index >= brassica::kNumParams)
        return;
    const float current = limit01(mEffect->getParameter(index));
    if (CControl* c = findControl(index, 0))
        c->setValue(current);
    if (CControl* display = findParamDisplay(static_cast<std::int16_t>(index), 0))
        display->setValue(mEffect->toPlain(index, current));
    if (index == brassica::kDivFL || index == brassica::kDivFH) {
        // The interlock may have moved the partner: both points show at once.
        for (long tag : {static_cast<long>(brassica::kDivFL), static_cast<long>(brassica::kDivFH)}) {
            CControl* c = findControl(tag, 0);
            const float v = limit01(mEffect->getParameter(static_cast<VstInt32>(tag)));
            if (c != nullptr && c->getValue() != v)
                c->setValue(v);
        }
        if (mCrossover != nullptr)
            mCrossover->setDirty(true);
    } else if (index >= brassica::kCmpLThr && index <= brassica::kCmpLOG) {
        updateLowGraph(index, current);
    } else if (index >= brassica::kCmpMThr && index <= brassica::kCmpMOG) {
        updateMidGraph(index, current);
    } else if (index >= brassica::kCmpHThr && index <= brassica::kCmpHOG) {
        updateHighGraph(index, current);
    }
    setChangedTag(index);
    postUpdate();
}

void MEffectPluginEditor::updateBandGraph(int band, VstInt32 index, float value)
{
    if (band < 0 || band >= kNumBands || mGraphs[band] == nullptr || mEffect == nullptr)
        return;
    const long first = brassica::kCmpLThr + kBandStride * band;
    const long input = index - first; // 0 threshold, 1 ratio, 2 output gain
    if (input < 0 || input > 2)
        return;
    mGraphs[band]->setCurveValue(static_cast<int>(input), static_cast<std::int32_t>(mEffect->toPlain(index, value)));
}

void MEffectPluginEditor::refreshGraphs()
{
    if (mEffect == nullptr)
        return;
    for (int band = 0; band < kNumBands; ++band) {
        if (mGraphs[band] == nullptr)
            continue;
        const int first = brassica::kCmpLThr + kBandStride * band;
        for (int input = 0; input < 3; ++input)
            mGraphs[band]->setCurveValue(input, static_cast<std::int32_t>(mEffect->getPlainValue(first + input)));
    }
}

void MEffectPluginEditor::showAbout()
{
    showAboutBox("Brassica", "1.0.1");
}

float MEffectPluginEditor::getReportedInterlockValue(int which) const
{
    return mPlugin != nullptr ? mPlugin->heardCrossoverAt(which) : 0.0f;
}
