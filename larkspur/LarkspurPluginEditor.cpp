#include "LarkspurPluginEditor.h"

#include "CDmoButtons.h"
#include "CDmoDisplays.h"
#include "CDmoWaveGraph.h"
#include "LarkspurTables.h"
#include "ModalDlg.h"

#include <cmath>

int getBackgroundBitmapId()
{
    return 500;
}

namespace {

// Bitmaps of the editor.
enum : long {
    kBmpValueText = 180,
    kBmpStepUp = 181,
    kBmpStepUpOff = 182,
    kBmpStepDown = 183,
    kBmpStepDownOff = 184,
    kBmpHpfDial = 185,
    kBmpSliderTrack = 187,
    kBmpSliderHandle = 188,
    kBmpDesMeter = 190,
    kBmpCompMeter = 191,
    kBmpCompGraph = 192,
    kBmpEqGraph = 193,
    kBmpAbout = 194,
};

constexpr std::int32_t kSwitchFrames = 13;
constexpr std::int32_t kStepFrames = 7;

// The parameters "DES Frq" keeps in step with, and itself.
constexpr VstInt32 kDesPartners[3] = {kDesFrq, kDesHpf, kDesBpf};

// The equaliser parameter behind each (band, component) of the graph; -1 where there is none (no Q on shelves).
constexpr int kEqParam[3][3] = {{kEqlFrq, kEqlG, -1}, {kEqmFrq, kEqmG, kEqmQ}, {kEqhFrq, kEqhG, -1}};

} // namespace

LarkspurPluginEditor::LarkspurPluginEditor(AudioEffect* owner) : ZGuiEditor(owner)
{
    // The size of the background: hosts ask for it before they open the editor.
    rect.right = 550;
    rect.bottom = 480;
    for (int i = 0; i < 3; ++i)
        mReported[i].store(owner != nullptr ? owner->getParameter(kDesPartners[i]) : 0.0f);
}

LarkspurPluginEditor::~LarkspurPluginEditor()
{
    // The base's destructor closes an open editor; our fields go with the frame.
    mCompGraph = nullptr;
    mEqGraph = nullptr;
    mBandSelector = nullptr;
}

bool LarkspurPluginEditor::open(void* parentWindow)
{
    ZGuiEditor::open(parentWindow);
    createFrame(500, parentWindow);
    buildAbout();
    buildPhaseInv();
    buildHpfFrq();
    buildCmpOn();
    buildCompGraph();
    buildCompMeter();
    buildCmpThr();
    buildCmpRat();
    buildCmpAtt();
    buildCmpRel();
    buildCmpOg();
    buildCmpAuto();
    buildEnhOn();
    buildEnhDrv();
    buildEqOn();
    buildEqGraph();
    buildBandSelector();
    buildEqlFrq();
    buildEqlG();
    buildEgmFrq();
    buildEqmG();
    buildEgmQ();
    buildEqhFrq();
    buildEghG();
    buildDesOn();
    buildDesFrq();
    buildDesThr();
    buildDesMeter();
    buildDesMon();
    buildGatOn();
    buildGatThr();
    buildGatAtt();
    buildGatRel();
    buildDlyTime();
    buildDlyMix();
    addControlsToFrame();
    setChangedTag(kAllChanged);
    update();
    return true;
}

void LarkspurPluginEditor::close()
{
    ZGuiEditor::close();
    mCompGraph = nullptr;
    mEqGraph = nullptr;
    mBandSelector = nullptr;
}

// ---- building blocks

CControl* LarkspurPluginEditor::addSwitch(long tag, const CRect& size, long bitmap, long disabledBitmap)
{
    auto* button = new CDmoSwitchButton(size, this, tag, getBitmap(bitmap), kSwitchFrames);
    if (disabledBitmap != 0)
        button->setDisabledBitmap(getBitmap(disabledBitmap));
    return addControl(button);
}

void LarkspurPluginEditor::addValueRow(long tag, int d, int y, const CRect* slider)
{
    auto* group = new CDmoControlGroup(this, tag);
    addControl(group);
    auto child = [&](CControl* c) {
        addControl(c);
        group->addChild(c);
    };
    if (slider != nullptr)
        child(new CDmoHandleSlider(*slider, group, tag, getBitmap(kBmpSliderTrack), getBitmap(kBmpSliderHandle), 10,
                                   kDmoHorizontal | kDmoGrowsRight));
    child(new CDmoDrawString(CRect(d, y, d + 39, y + 14), group, tag, getBitmap(kBmpValueText)));
    auto* up =
        new CDmoIncDecButton(CRect(d + 39, y, d + 54, y + 7), group, tag, getBitmap(kBmpStepUp), kStepFrames, true);
    up->setDisabledBitmap(getBitmap(kBmpStepUpOff));
    child(up);
    auto* down = new CDmoIncDecButton(CRect(d + 39, y + 7, d + 54, y + 14), group, tag, getBitmap(kBmpStepDown),
                                      kStepFrames, false);
    down->setDisabledBitmap(getBitmap(kBmpStepDownOff));
    child(down);
}

void LarkspurPluginEditor::addValueRowWithSlider(long tag, int sliderLeft, int d, int y)
{
    const CRect slider(sliderLeft, y + 2, sliderLeft + 101, y + 12);
    addValueRow(tag, d, y, &slider);
}

// ---- builders

void LarkspurPluginEditor::buildAbout()
{
    auto* about = new ZOnOffSwButton(CRect(6, 3, 79, 21), this, kAboutTag, getBitmap(kBmpAbout));
    about->setDefaultValue(0.0f);
    addControl(about);
}

void LarkspurPluginEditor::buildPhaseInv()
{
    addSwitch(kPhaseInv, CRect(16, 73, 65, 86), 162, 164);
}

void LarkspurPluginEditor::buildHpfFrq()
{
    auto* group = new CDmoControlGroup(this, kHpfFrq);
    addControl(group);
    auto* dial = new CDmoAnimDial(CRect(213, 61, 251, 99), group, kHpfFrq, 29, 38, getBitmap(kBmpHpfDial));
    dial->minAngle = 30;
    dial->maxAngle = 330;
    dial->setCenter(19, 19);
    dial->setDialMode(0);
    dial->setDrawMode(0);
    dial->setTransparentColor(kMagentaCColor);
    addControl(dial);
    group->addChild(dial);
    auto child = [&](CControl* c) {
        addControl(c);
        group->addChild(c);
    };
    child(new CDmoDrawString(CRect(204, 40, 243, 54), group, kHpfFrq, getBitmap(kBmpValueText)));
    auto* up = new CDmoIncDecButton(CRect(243, 40, 258, 47), group, kHpfFrq, getBitmap(kBmpStepUp), kStepFrames, true);
    up->setDisabledBitmap(getBitmap(kBmpStepUpOff));
    child(up);
    auto* down =
        new CDmoIncDecButton(CRect(243, 47, 258, 54), group, kHpfFrq, getBitmap(kBmpStepDown), kStepFrames, false);
    down->setDisabledBitmap(getBitmap(kBmpStepDownOff));
    child(down);
}

void LarkspurPluginEditor::buildCmpOn()
{
    addSwitch(kCmpOn, CRect(219, 109, 244, 122), 156, 158);
}

void LarkspurPluginEditor::buildCompGraph()
{
    mCompGraph = new CDmoLineGraph(CRect(42, 130, 176, 264), this, kCompGraphTag, getBitmap(kBmpCompGraph));
    mCompGraph->setOrigin(CPoint(3, 4));
    mCompGraph->setYScale(21);
    mCompGraph->setXScale(21);
    mCompGraph->setWideRatios(true);
    mCompGraph->setPlotRect(CRect(45, 134, 172, 261));
    addControl(mCompGraph);
}

void LarkspurPluginEditor::buildCompMeter()
{
    addMeter(new CDmoVuMeter(CRect(194, 133, 200, 263), getBitmap(kBmpCompMeter), 130, 34), 4);
}

void LarkspurPluginEditor::buildCmpThr()
{
    addValueRowWithSlider(kCmpThr, 76, 194, 280);
}

void LarkspurPluginEditor::buildCmpRat()
{
    addValueRowWithSlider(kCmpRat, 76, 194, 299);
}

void LarkspurPluginEditor::buildCmpAtt()
{
    addValueRowWithSlider(kCmpAtt, 76, 194, 318);
}

void LarkspurPluginEditor::buildCmpRel()
{
    addValueRowWithSlider(kCmpRel, 76, 194, 337);
}

void LarkspurPluginEditor::buildCmpOg()
{
    addValueRowWithSlider(kCmpOG, 76, 194, 356);
}

void LarkspurPluginEditor::buildCmpAuto()
{
    addSwitch(kCmpAuto, CRect(16, 375, 41, 388), 159, 161);
}

void LarkspurPluginEditor::buildEnhOn()
{
    addSwitch(kEnhOn, CRect(219, 418, 244, 431), 156, 0);
}

void LarkspurPluginEditor::buildEnhDrv()
{
    const CRect slider(76, 450, 177, 460);
    addValueRow(kEnhDrv, 194, 448, &slider);
}

void LarkspurPluginEditor::buildEqOn()
{
    addSwitch(kEqOn, CRect(502, 27, 527, 40), 156, 158);
}

void LarkspurPluginEditor::buildEqGraph()
{
    mEqGraph = new CDmoLarkspurGraph(CRect(317, 46, 528, 139), this, kEqGraphTag, getBitmap(kBmpEqGraph));
    mEqGraph->setOrigin(CPoint(5, 47));
    mEqGraph->setYScale(22);
    mEqGraph->setXScale(47);
    mEqGraph->setActiveBand(0);
    mEqGraph->setPlotRect(CRect(317, 48, 528, 138));
    addControl(mEqGraph);
}

void LarkspurPluginEditor::buildBandSelector()
{
    mBandSelector = new CDmoRadioGroup(this, kBandSelectorTag);
    addControl(mBandSelector);
    struct Button
    {
        int left;
        long bitmap;
        long disabled;
    };
    static constexpr Button kButtons[3] = {{323, 168, 170}, {397, 171, 173}, {471, 174, 176}};
    for (const Button& b : kButtons) {
        auto* button = new CDmoRadioButton(CRect(b.left, 144, b.left + 49, 157), mBandSelector, kBandSelectorTag,
                                           getBitmap(b.bitmap), kSwitchFrames);
        button->setDisabledBitmap(getBitmap(b.disabled));
        addControl(button);
        mBandSelector->addChild(button);
    }
    mBandSelector->setStep(1.0f / 3.0f);
    mBandSelector->setValue(0.0f);
}

void LarkspurPluginEditor::buildEqlFrq()
{
    addValueRow(kEqlFrq, 319, 164, nullptr);
}

void LarkspurPluginEditor::buildEqlG()
{
    addValueRow(kEqlG, 319, 183, nullptr);
}

void LarkspurPluginEditor::buildEgmFrq()
{
    addValueRow(kEqmFrq, 394, 164, nullptr);
}

void LarkspurPluginEditor::buildEqmG()
{
    addValueRow(kEqmG, 394, 183, nullptr);
}

void LarkspurPluginEditor::buildEgmQ()
{
    addValueRow(kEqmQ, 394, 202, nullptr);
}

void LarkspurPluginEditor::buildEqhFrq()
{
    addValueRow(kEqhFrq, 469, 164, nullptr);
}

void LarkspurPluginEditor::buildEghG()
{
    addValueRow(kEqhG, 469, 183, nullptr);
}

void LarkspurPluginEditor::buildDesOn()
{
    addSwitch(kDesOn, CRect(502, 242, 527, 255), 156, 158);
}

void LarkspurPluginEditor::buildDesFrq()
{
    addValueRowWithSlider(kDesFrq, 351, 469, 261);
}

void LarkspurPluginEditor::buildDesThr()
{
    addValueRowWithSlider(kDesThr, 351, 469, 280);
}

void LarkspurPluginEditor::buildDesMeter()
{
    addMeter(new CDmoVuMeter(CRect(353, 303, 450, 309), getBitmap(kBmpDesMeter), 6, 17), 5);
}

void LarkspurPluginEditor::buildDesMon()
{
    addSwitch(kDesMon, CRect(478, 300, 527, 313), 165, 167);
}

void LarkspurPluginEditor::buildGatOn()
{
    addSwitch(kGatOn, CRect(502, 324, 527, 337), 156, 158);
}

void LarkspurPluginEditor::buildGatThr()
{
    addValueRowWithSlider(kGatThr, 351, 469, 344);
}

void LarkspurPluginEditor::buildGatAtt()
{
    addValueRowWithSlider(kGatAtt, 351, 469, 363);
}

void LarkspurPluginEditor::buildGatRel()
{
    addValueRowWithSlider(kGatRel, 351, 469, 382);
}

void LarkspurPluginEditor::buildDlyTime()
{
    addValueRowWithSlider(kDlyTime, 351, 469, 428);
}

void LarkspurPluginEditor::buildDlyMix()
{
    addValueRowWithSlider(kDlyMix, 351, 469, 447);
}

// ---- parameter flow

namespace {

// The whole part of a plain value as a table index; a value that is no number (a host may send anything) counts as 0.
std::int32_t truncatedOf(float plain)
{
    if (!(plain == plain))
        return 0;
    const float t = std::trunc(plain);
    return static_cast<std::int32_t>(t < -1.0e6f ? -1.0e6f : (t > 1.0e6f ? 1.0e6f : t));
}

std::int32_t indexOf(float plain)
{
    return truncatedOf(plain + 0.5f);
}

} // namespace

float LarkspurPluginEditor::plainOf(VstInt32 index, float value)
{
    ZAudioEffect* fx = getZEffect();
    return fx != nullptr && index >= 0 && index < kLarkspurNumParams ? fx->toPlain(index, value) : value;
}

void LarkspurPluginEditor::rememberReported(VstInt32 index)
{
    ZAudioEffect* fx = getZEffect();
    for (int i = 0; i < 3; ++i)
        if (kDesPartners[i] == index && fx != nullptr)
            mReported[i].store(fx->getParameter(index));
}

void LarkspurPluginEditor::setParameter(VstInt32 index, float value)
{
    // Whoever set this parameter has told the host already (the host itself, or setParameterAutomated).
    rememberReported(index);
    if (frame == nullptr)
        return;
    ZAudioEffect* fx = getZEffect();
    // A host index that names no parameter is no editor tag either: it must not press the About button.
    if (index < 0 || index >= kLarkspurNumParams || fx == nullptr) {
        postUpdate();
        return;
    }
    if (CControl* c = findControl(index, 0))
        c->setValue(fx->getParameter(index));
    if (CControl* display = findParamDisplay(static_cast<std::int16_t>(index), 0))
        display->setValue(plainOf(index, value));
    if (index == kCmpRat || index == kCmpThr || index == kCmpOG)
        updateCompGraph(index, value);
    else if (index >= kEqlFrq && index <= kEqhG)
        updateEqGraph(index, value);
    setChangedTag(index);
    postUpdate();
}

void LarkspurPluginEditor::updateCompGraph(VstInt32 index, float value)
{
    if (mCompGraph == nullptr)
        return;
    const std::int32_t v = indexOf(plainOf(index, value));
    if (index == kCmpThr)
        mCompGraph->setCurveValue(CDmoLineGraph::kThreshold, v);
    else if (index == kCmpRat)
        mCompGraph->setCurveValue(CDmoLineGraph::kRatio, v);
    else if (index == kCmpOG)
        mCompGraph->setCurveValue(CDmoLineGraph::kGain, v);
}

void LarkspurPluginEditor::updateEqGraph(VstInt32 index, float value)
{
    if (mEqGraph == nullptr)
        return;
    const std::int32_t v = indexOf(plainOf(index, value));
    for (int b = 0; b < 3; ++b)
        for (int c = 0; c < 3; ++c)
            if (kEqParam[b][c] == index)
                mEqGraph->setPoint(b, c, v);
}

void LarkspurPluginEditor::refreshGraphs()
{
    ZAudioEffect* fx = getZEffect();
    if (fx == nullptr)
        return;
    auto p = [fx](int i) { return truncatedOf(fx->getPlainValue(i)); };
    if (mCompGraph != nullptr) {
        mCompGraph->setCurveValue(CDmoLineGraph::kThreshold, p(kCmpThr));
        mCompGraph->setCurveValue(CDmoLineGraph::kRatio, p(kCmpRat));
        mCompGraph->setCurveValue(CDmoLineGraph::kGain, p(kCmpOG));
        mCompGraph->setValue(mCompGraph->getValue() == 0.0f ? 1.0f : 0.0f);
    }
    if (mEqGraph != nullptr) {
        mEqGraph->setPoint(0, 0, p(kEqlFrq));
        mEqGraph->setPoint(0, 1, p(kEqlG));
        mEqGraph->setPoint(1, 0, p(kEqmFrq));
        mEqGraph->setPoint(1, 1, p(kEqmG));
        mEqGraph->setPoint(1, 2, p(kEqmQ));
        mEqGraph->setPoint(2, 0, p(kEqhFrq));
        mEqGraph->setPoint(2, 1, p(kEqhG));
        mEqGraph->setValue(mEqGraph->getValue() == 0.0f ? 1.0f : 0.0f);
    }
}

void LarkspurPluginEditor::applyDefaultValues()
{
    ZGuiEditor::applyDefaultValues();
    refreshGraphs();
}

void LarkspurPluginEditor::update()
{
    const bool all = getChangedTag() == kAllChanged;
    ZGuiEditor::update();
    if (all)
        refreshGraphs();
}

void LarkspurPluginEditor::idle()
{
    ZGuiEditor::idle();
    ZAudioEffect* fx = getZEffect();
    if (fx == nullptr || frame == nullptr)
        return;
    for (int i = 0; i < 3; ++i) {
        const float now = fx->getParameter(kDesPartners[i]);
        if (now != mReported[i].load()) {
            // The plug-in moved it by itself: the host and the control have not heard of it yet. Marked first: a
            // host that idles the editor from inside the report finds nothing left to tell.
            mReported[i].store(now);
            fx->reportAutomated(kDesPartners[i], now);
            setParameter(kDesPartners[i], now);
        }
    }
}

void LarkspurPluginEditor::selectBand(int band)
{
    if (mBandSelector != nullptr)
        mBandSelector->setValue(mBandSelector->indexToValue(band));
    if (mEqGraph != nullptr)
        mEqGraph->setActiveBand(band);
}

void LarkspurPluginEditor::valueChanged(CDrawContext* context, CControl* control)
{
    ZGuiEditor::valueChanged(context, control);
    if (control == nullptr)
        return;
    long tag = control->getTag();
    float value = control->getValue();
    switch (tag) {
    case kAboutTag:
        showAbout();
        releaseAboutButton(control);
        setChangedTag(static_cast<int>(tag));
        update();
        return;
    case kBandSelectorTag:
        if (mEqGraph != nullptr && mBandSelector != nullptr)
            mEqGraph->setActiveBand(mBandSelector->valueToIndex(value));
        setChangedTag(static_cast<int>(tag));
        update();
        return;
    case kEqlFrq:
    case kEqlG:
        selectBand(0);
        break;
    case kEqmQ:
    case kEqmFrq:
    case kEqmG:
        selectBand(1);
        break;
    case kEqhFrq:
    case kEqhG:
        selectBand(2);
        break;
    case kEqGraphTag: {
        if (mEqGraph == nullptr)
            return;
        std::int32_t band = 0;
        std::int32_t component = 0;
        std::int32_t steps = 0;
        mEqGraph->getDrag(band, component, steps);
        if (band < 0 || band > 2 || component < 0 || component > 2 || kEqParam[band][component] < 0)
            return;
        const int p = kEqParam[band][component];
        CControl* c = findControl(p, 0);
        ZAudioEffect* fx = getZEffect();
        if (c == nullptr || fx == nullptr)
            return;
        const float v = fx->toNormalized(p, fx->toPlain(p, c->getValue()) + static_cast<float>(steps));
        tag = p;
        value = v <= 0.0f ? 0.0f : (v >= 1.0f ? 1.0f : v);
        break;
    }
    default:
        break;
    }
    if (ZAudioEffect* fx = getZEffect())
        fx->setParameterAutomated(static_cast<VstInt32>(tag), value);
    setChangedTag(static_cast<int>(tag));
    update();
}

void LarkspurPluginEditor::showAbout()
{
    showAboutBox("Larkspur", "1.0.1");
}
