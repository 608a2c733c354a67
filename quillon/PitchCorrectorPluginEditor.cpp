#include "PitchCorrectorPluginEditor.h"

#include "NoteSelection.h"
#include "PitchCorrector.h"
#include "TemplatePlugin.h"
#include "gui/ModalDlg.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace quillon;

const VstKeyCode kPcKeyCodes[12] = {
    {0, 0, 0},  {0, 2, 0},  {49, 0, 0}, {50, 0, 0}, {51, 0, 0}, {52, 0, 0},
    {0, 38, 0}, {0, 24, 0}, {0, 25, 0}, {0, 26, 0}, {0, 27, 0}, {0, 28, 0},
};

namespace {

constexpr const char* kGlyphCharset = "0123456789 .,=/*-+[]CDEFGAB#b";
constexpr long kGlyphBitmap = 134;

struct ValueField
{
    int kind; // 0 numbers, 1 note names, 2 whole numbers
    CRect rect;
    long tag;
};

const ValueField kValueFields[] = {
    {0, CRect(377, 118, 425, 130), kPitDetect},  {0, CRect(447, 118, 495, 130), kPitCorrect},
    {2, CRect(377, 216, 425, 228), kPitchShift}, {0, CRect(447, 216, 495, 228), kFormantShift},
    {2, CRect(377, 294, 425, 306), kMTuneIn},    {2, CRect(447, 294, 495, 306), kMTuneOut},
    {1, CRect(88, 249, 120, 261), kHiLimit},     {1, CRect(88, 280, 120, 292), kLoLimit},
};

struct ValueDisplay
{
    int param;
    CRect rect;
    std::int32_t alignment;
};

const ValueDisplay kValueDisplays[] = {
    {kPitDetect, CRect(390, 119, 411, 128), 2},  {kPitCorrect, CRect(460, 119, 481, 128), 2},
    {kPitchShift, CRect(380, 217, 422, 226), 2}, {kFormantShift, CRect(460, 217, 488, 226), 2},
    {kMTuneIn, CRect(380, 295, 422, 304), 2},    {kMTuneOut, CRect(450, 295, 492, 304), 2},
    {kHiLimit, CRect(89, 250, 117, 259), 0},     {kLoLimit, CRect(89, 281, 117, 290), 0},
};

bool hasTextField(int index)
{
    switch (index) {
    case kPitchShift:
    case kFormantShift:
    case kLoLimit:
    case kHiLimit:
    case kPitDetect:
    case kPitCorrect:
    case kMTuneIn:
    case kMTuneOut:
        return true;
    default:
        return false;
    }
}

} // namespace

PitchCorrectorPluginEditor::PitchCorrectorPluginEditor(AudioEffect* owner, NoteSelection* noteSelection)
    : ZGuiEditor(owner), mPlugin(dynamic_cast<TemplatePlugin*>(owner)), mNoteSelection(noteSelection)
{
}

// ---- building
// ---------------------------------------------------------------------------------------------------------

bool PitchCorrectorPluginEditor::open(void* parentWindow)
{
    ZGuiEditor::open(parentWindow);
    createFrame(getBackgroundBitmapId(), parentWindow);

    buildAboutButton();

    mIndicatorDisplay = new ZIndicatorDisplay(CRect(139, 128, 359, 146), this, kIndicatorTag, getBitmap(420),
                                              getBitmap(421), getBitmap(425));
    mIndicatorDisplay->setMouseEnabled(false);
    addAnimatable(mIndicatorDisplay);
    addControl(mIndicatorDisplay);

    mKeyboardDisplay = new ZKeyboardDisplay(CRect(140, 169, 358, 308), this, kCustomMask, getBitmap(424),
                                            getBitmap(423), getBitmap(422), 8, mNoteSelection);
    addAnimatable(mKeyboardDisplay);
    addControl(mKeyboardDisplay);

    createControl(7, 381, 71, 42, 42, kPitDetect, 1140, 30, 330, 21, 21, 51, 42, 0, 0, 0, 0);
    createControl(7, 451, 71, 42, 42, kPitCorrect, 1191, 30, 330, 21, 21, 51, 42, 0, 0, 0, 0);
    createControl(17, 382, 139, 33, 12, kKpFormant, 414, 0, 0, 2, 12, 1, 0, 0, 0, 0, 0);

    auto integerDial = [this](const CRect& r, long tag, std::int32_t frames, std::int32_t frameHeight, long bitmap,
                              std::int16_t centre) {
        auto* d = new ZIntegerAnimDial(r, this, tag, frames, frameHeight, getBitmap(bitmap));
        d->minAngle = 30;
        d->maxAngle = 330;
        d->setCenter(centre, centre);
        d->setDialMode(0);
        d->setDrawMode(0);
        addControl(d);
    };
    integerDial(CRect(381, 169, 423, 211), kPitchShift, 49, 42, 1242, 21);
    createControl(7, 451, 169, 42, 42, kFormantShift, 1291, 30, 330, 21, 21, 49, 42, 0, 0, 0, 0);
    integerDial(CRect(386, 259, 423, 295), kMTuneIn, 41, 36, 1340, 18);
    integerDial(CRect(456, 259, 493, 295), kMTuneOut, 41, 36, 1381, 18);

    for (int pc = 0; pc < 12; ++pc) {
        CControl* led =
            createControl(17, 142 + 18 * pc, 155, 16, 3, kFirstLedTag + pc, 409, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0);
        if (led != nullptr) {
            led->setMouseEnabled(false);
            led->setValue(mNoteSelection != nullptr && mNoteSelection->isNoteEnabled(static_cast<std::int16_t>(pc))
                              ? 1.0f
                              : 0.0f);
        }
    }

    createControl(19, 30, 295, 97, 13, kLoLimit, 427, 79, 13, 0, 0, 30, 295, 97, 13, 4, 8);
    createControl(19, 30, 264, 97, 13, kHiLimit, 426, 79, 13, 0, 0, 30, 264, 97, 13, 4, 8);

    buildValueFields();

    for (const ValueDisplay& d : kValueDisplays) {
        auto* text = new ZFontText(d.rect, getBitmap(kGlyphBitmap), 9, 7, kGlyphCharset, 0, 0, d.alignment, nullptr);
        addParamDisplay(text, static_cast<std::int16_t>(d.param));
    }

    buildMidiModeButtons();
    buildSceneSection();
    buildMenus();

    addControl(new ZLedFrame(CRect(137, 118, 362, 128), this, kGlobal73, getBitmap(300), 10));

    for (int index = kBypassKey; index <= kScene3Key; ++index)
        registerPcKey(index);
    for (int index = kBypassKey; index <= kScene3Key; ++index)
        updateKeyMenus(index);

    addControlsToFrame();
    setChangedTag(kAllChanged);
    update();
    mReady.store(true);
    return true;
}

void PitchCorrectorPluginEditor::buildAboutButton()
{
    addControl(new ZSelActionSwitch(CRect(28, 5, 99, 23), this, kAboutTag));
}

void PitchCorrectorPluginEditor::buildValueFields()
{
    for (const ValueField& f : kValueFields) {
        ZGhostTextEdit* field = f.kind == 2 ? new ZIntegerGhostTextEdit(f.rect, this, f.tag)
                                            : new ZGhostTextEdit(f.rect, this, f.tag, f.kind);
        if (ZParamInfo* record = paramOf(f.tag))
            field->bindRecord(*record);
        addControl(field);
    }
}

void PitchCorrectorPluginEditor::buildMidiModeButtons()
{
    auto* modes = new ZMultiButton(CRect(33, 142, 122, 169), this, kMidiKbCtrl,
                                   ZMultiButton::kApplyTrackOther | ZMultiButton::kApplyReleaseCurrent, true);
    modes->addItem(new ZLightButton(CRect(33, 142, 76, 169), this, -1, getBitmap(405), 27, 2));
    modes->addItem(new ZLightButton(CRect(79, 142, 122, 169), this, -1, getBitmap(406), 27, 2));
    addControl(modes);
}

void PitchCorrectorPluginEditor::buildSceneSection()
{
    createControl(17, 49, 62, 33, 11, kBypass, 401, 0, 0, 2, 11, 0, 0, 0, 0, 0, 0);
    auto* scenes = new ZSceneMultiButton(CRect(109, 62, 262, 73), this, kSceneSw);
    for (int x : {109, 169, 229})
        scenes->addItem(new ZLightButton(CRect(x, 62, x + 33, 73), this, -1, getBitmap(401), 11, 2));
    addControl(scenes);
    createControl(3, 287, 57, 60, 16, kStoreMode, 402, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
}

ZAPCMatrixMenu* PitchCorrectorPluginEditor::addMenu(long tag, const CRect& r, long bitmapId, std::int32_t frames,
                                                    long markId, const CRect& mark, std::int32_t columns)
{
    CBitmap* bitmap = getBitmap(bitmapId);
    auto* menu = new ZAPCMatrixMenu(frame, r, this, tag, bitmap, bitmap, 0, 1, frames, getBitmap(markId), mark.left,
                                    mark.top, mark.right, mark.bottom);
    menu->setCorner(4);
    if (columns > 0)
        menu->setColumns(columns);
    if (ZParamInfo* record = paramOf(tag); record != nullptr && record->strings != nullptr)
        for (const char* const* text = record->strings; *text != nullptr; ++text)
            menu->appendItem(*text, -1);
    return menu;
}

void PitchCorrectorPluginEditor::buildMenus()
{
    mKeyMenusDisabled = static_cast<int>(getZEffect()->getPlainValue(kMidiKbCtrl)) != 0;
    addControl(addMenu(kAlgorithm, CRect(416, 36, 488, 45), 412, 8, 600, CRect(481, 36, 488, 45), 8));
    for (long tag : {long{kKey}, long{kScale}}) {
        ZAPCMatrixMenu* menu =
            tag == kKey ? addMenu(kKey, CRect(41, 199, 113, 208), 408, 12, 600, CRect(106, 199, 113, 208), 12)
                        : addMenu(kScale, CRect(41, 227, 113, 236), 411, 5, 600, CRect(106, 227, 113, 236), 5);
        menu->setDisabledBitmap(getBitmap(407));
        menu->setPopupWhenDisabled(false);
        menu->setEnabled(!mKeyMenusDisabled);
        menu->setMouseEnabled(!mKeyMenusDisabled);
        addControl(menu);
    }
    addControl(addMenu(kBypassKey, CRect(38, 79, 93, 90), 403, 12, 601, CRect(83, 79, 88, 90), 0));
    addControl(addMenu(kScene1Key, CRect(98, 79, 153, 90), 403, 12, 601, CRect(143, 79, 148, 90), 0));
    addControl(addMenu(kScene2Key, CRect(158, 79, 213, 90), 403, 12, 601, CRect(203, 79, 208, 90), 0));
    addControl(addMenu(kScene3Key, CRect(218, 79, 273, 90), 403, 12, 601, CRect(263, 79, 268, 90), 0));
    addControl(addMenu(kSceneMidi, CRect(283, 79, 351, 90), 404, 129, 601, CRect(341, 79, 346, 90), 32));
}

void PitchCorrectorPluginEditor::close()
{
    mReady.store(false);
    // An armed scene store does not outlive the window that showed it.
    if (ZParamInfo* store = paramOf(kStoreMode); store != nullptr && store->value != 0.0f) {
        store->value = 0.0f;
        refreshSceneButtons();
    }
    mIndicatorDisplay = nullptr;
    mKeyboardDisplay = nullptr;
    ZGuiEditor::close();
}

// ---- helpers
// ----------------------------------------------------------------------------------------------------------

float PitchCorrectorPluginEditor::paramStep(int index) const
{
    const ZParamInfo* record = paramOf(index);
    return record != nullptr ? record->step.load() : 0.0f;
}

int PitchCorrectorPluginEditor::pcKeyEntry(int index)
{
    // A stored value outside the list still names one of its keys, never a place past the table.
    const float plain = getZEffect() != nullptr ? getZEffect()->getPlainValue(index) : 0.0f;
    return std::isfinite(plain) ? std::clamp(static_cast<int>(plain), 0, 11) : 0;
}

void PitchCorrectorPluginEditor::registerPcKey(int index)
{
    // "NONE" is no key at all: registered, its empty code would match any key event that carries none.
    const int entry = pcKeyEntry(index);
    if (entry == 0)
        removeKeyShortcut(index);
    else
        addKeyShortcut(index, kPcKeyCodes[entry]);
}

ZSceneMultiButton* PitchCorrectorPluginEditor::sceneButton()
{
    return dynamic_cast<ZSceneMultiButton*>(findControl(kSceneSw, 0));
}

ZAPCMatrixMenu* PitchCorrectorPluginEditor::menuOf(long tag)
{
    return dynamic_cast<ZAPCMatrixMenu*>(findControl(tag, 0));
}

void PitchCorrectorPluginEditor::setLedsFromSelection(bool drawNow, CDrawContext* context)
{
    if (mNoteSelection == nullptr)
        return;
    for (int pc = 0; pc < 12; ++pc) {
        CControl* led = findControl(kFirstLedTag + pc, 0);
        if (led == nullptr)
            continue;
        led->setValue(mNoteSelection->isNoteEnabled(static_cast<std::int16_t>(pc)) ? 1.0f : 0.0f);
        if (drawNow) {
            if (context != nullptr)
                led->draw(context);
            else
                led->redraw();
        }
    }
}

void PitchCorrectorPluginEditor::setKeyMenusEnabled(bool on)
{
    if (mKeyboardDisplay != nullptr)
        mKeyboardDisplay->setMouseEnabled(on);
    for (long tag : {long{kKey}, long{kScale}}) {
        if (ZAPCMatrixMenu* menu = menuOf(tag)) {
            menu->setEnabled(on);
            menu->setMouseEnabled(on);
            menu->setDrawMode(on ? 1 : 0);
            menu->setDirty(true);
        }
    }
    mKeyMenusDisabled = !on;
}

// ---- scenes and keys
// ----------------------------------------------------------------------------------------------------

void PitchCorrectorPluginEditor::update()
{
    ZGuiEditor::update();
    refreshSceneButtons();
}

void PitchCorrectorPluginEditor::refreshSceneButtons()
{
    AudioEffect* fx = getZEffect();
    if (fx == nullptr)
        return;
    if (CControl* store = findControl(kStoreMode, 0)) {
        store->setValue(fx->getParameter(kStoreMode));
        if (store->getValue() >= 0.5f)
            startStoreBlink();
        else
            stopStoreBlink();
    }
    if (CControl* scenes = findControl(kSceneSw, 0))
        scenes->setValue(fx->getParameter(kSceneSw));
    if (CControl* bypass = findControl(kBypass, 0))
        bypass->setValue(fx->getParameter(kBypass));
}

void PitchCorrectorPluginEditor::startStoreBlink()
{
    ZSceneMultiButton* scenes = sceneButton();
    if (scenes == nullptr)
        return;
    scenes->startStoreBlink();
    if (ZLightButton* first = scenes->getItem(0))
        first->setState(0);
    // Registered once, however often the armed store is refreshed, so the lamps change once per interval.
    removeAnimatable(scenes);
    addAnimatable(scenes);
}

void PitchCorrectorPluginEditor::stopStoreBlink()
{
    ZSceneMultiButton* scenes = sceneButton();
    if (scenes == nullptr)
        return;
    removeAnimatable(scenes);
    scenes->stopStoreBlink();
    scenes->redraw();
}

void PitchCorrectorPluginEditor::updateKeyMenus(long tag)
{
    ZAPCMatrixMenu* menu = menuOf(tag);
    if (menu == nullptr)
        return;
    for (int k = 0; k < 12; ++k) {
        const std::int32_t user = findKeyShortcut(kPcKeyCodes[k]);
        if (k == 0 || user == -1 || user == tag)
            menu->enableItem(k);
        else
            menu->disableItem(k);
    }
}

int PitchCorrectorPluginEditor::handleKey(const VstKeyCode& key)
{
    AudioEffect* fx = getZEffect();
    if (fx == nullptr)
        return -1;
    const std::int32_t id = findKeyShortcut(key);
    switch (id) {
    case kBypassKey:
        fx->setParameterAutomated(kBypass, fx->getParameter(kBypass) >= 0.5f ? 0.0f : 1.0f);
        return 1;
    case kScene1Key:
    case kScene2Key:
    case kScene3Key: {
        const float scene = static_cast<float>(id - kScene1Key + 1);
        fx->setParameterAutomated(kSceneSw, std::clamp((scene + 0.5f) * paramStep(kSceneSw), 0.0f, 1.0f));
        return 1;
    }
    default:
        return -1;
    }
}

VstInt32 PitchCorrectorPluginEditor::onKeyDown(VstKeyCode& key)
{
    return handleKey(key);
}

void PitchCorrectorPluginEditor::onSceneController(std::uint8_t value)
{
    if (value == 0)
        return;
    if (value < 32) {
        mRequestedBypass.store(true);
        mBypassRequestPending.store(true);
        return;
    }
    mRequestedScene.store(static_cast<std::int16_t>(value < 64 ? 1 : (value < 96 ? 2 : 3)));
    mSceneRequestPending.store(true);
    mRequestedBypass.store(false);
    mBypassRequestPending.store(true);
}

void PitchCorrectorPluginEditor::applySceneRequest()
{
    AudioEffect* fx = getZEffect();
    if (fx == nullptr)
        return;
    if (mSceneRequestPending.exchange(false)) {
        const int scene = mRequestedScene.load();
        if (static_cast<int>(getZEffect()->getPlainValue(kSceneSw)) != scene)
            fx->setParameterAutomated(kSceneSw,
                                      std::clamp((static_cast<float>(scene) + 0.5f) * paramStep(kSceneSw), 0.0f, 1.0f));
    }
    if (mBypassRequestPending.exchange(false))
        fx->setParameterAutomated(kBypass, mRequestedBypass.load() ? 1.0f : 0.0f);
}

void PitchCorrectorPluginEditor::showAbout()
{
    showAboutBox("Quillon", "1.0.1");
}

// ---- events and updates
// -------------------------------------------------------------------------------------------------

void PitchCorrectorPluginEditor::onEffectNotify(int code, void* data)
{
    if (!mReady.load() || data == nullptr)
        return;
    if (code == kSceneController) {
        onSceneController(*static_cast<const std::uint8_t*>(data));
        return;
    }
    std::uint16_t w[3];
    std::memcpy(w, data, sizeof(w));
    ZIndicatorDisplay* indicator = mIndicatorDisplay;
    ZKeyboardDisplay* keyboard = mKeyboardDisplay;
    switch (code) {
    case 1:
        if (indicator != nullptr)
            indicator->setSpan(w[0], w[1], w[2]);
        break;
    case 2:
        if (indicator != nullptr)
            indicator->clearSpan();
        break;
    case 3:
        if (indicator != nullptr)
            indicator->setMark(w[0]);
        break;
    case 4:
        if (indicator != nullptr)
            indicator->clearMark();
        break;
    case 5:
        if (keyboard != nullptr)
            keyboard->lightKey(w[0]);
        break;
    case 6:
        if (keyboard != nullptr)
            keyboard->releaseKeys();
        break;
    default:
        break;
    }
}

void PitchCorrectorPluginEditor::updateMeters()
{
    ZGuiEditor::updateMeters();
    if (mNoteSelection != nullptr && mNoteSelection->takeHeldChanged())
        setLedsFromSelection(true);
}

void PitchCorrectorPluginEditor::setParameter(VstInt32 index, float /*value*/)
{
    mCommitPending.store(true);
    AudioEffect* fx = getZEffect();
    if (frame == nullptr || fx == nullptr)
        return;
    bool keys = false;
    bool scale = false;
    bool full = false;
    CControl* c = findControl(index, 0);

    if (index == kGlobal73) {
        keys = scale = full = true;
    } else {
        if (c != nullptr)
            c->setValue(fx->getParameter(index));
        switch (index) {
        case kMidiKbCtrl:
            keys = true;
            break;
        case kKey:
        case kScale:
        case kCustomMask:
            keys = scale = true;
            break;
        case kLoLimit:
        case kHiLimit: {
            // The interlock may have moved the partner.
            const long partner = index == kLoLimit ? kHiLimit : kLoLimit;
            CControl* first = findControl(partner, 0);
            if (first != nullptr) {
                first->setValue(fx->getParameter(partner));
                if (CControl* second = findControl(partner, indexOfControl(first) + 1))
                    second->setValue(fx->getParameter(partner));
            }
            setChangedTag(kAllChanged);
            break;
        }
        case kSceneSw:
            if (const ZParamInfo* store = paramOf(kStoreMode); store != nullptr && store->value == 0.0f)
                keys = scale = full = true;
            break;
        case kBypassKey:
        case kScene1Key:
        case kScene2Key:
        case kScene3Key:
            registerPcKey(index);
            for (int k = kBypassKey; k <= kScene3Key; ++k)
                updateKeyMenus(k);
            break;
        default:
            break;
        }
        if (hasTextField(index) && c != nullptr) {
            if (CControl* field = findControl(index, indexOfControl(c) + 1))
                field->setValue(fx->getParameter(index));
            setChangedTag(index);
        }
    }

    if (full) {
        for (long tag = 0; tag < kGroupSize; ++tag)
            if (CControl* control = findControl(tag, 0))
                control->setValue(fx->getParameter(tag));
        if (CControl* bypass = findControl(kBypass, 0))
            bypass->setValue(fx->getParameter(kBypass));
        setChangedTag(kAllChanged);
    }
    if (keys && mNoteSelection != nullptr) {
        if (mNoteSelection->takeModeChanged()) {
            setLedsFromSelection(false);
            setKeyMenusEnabled(mNoteSelection->getMidiControlMode() == 0);
        } else {
            setLedsFromSelection(false);
        }
    }
    if (scale && mNoteSelection != nullptr && mNoteSelection->takeCustomChanged() &&
        mNoteSelection->getScale() == kScaleCustom) {
        if (ZAPCMatrixMenu* menu = menuOf(kScale)) {
            menu->checkOnly(menu->getSelection());
            menu->setValue(fx->getParameter(kScale));
        }
    }
    if (CControl* display = findParamDisplay(static_cast<std::int16_t>(index), 0))
        display->setValue(getZEffect()->toPlain(index, fx->getParameter(index)));
    postUpdate();
}

void PitchCorrectorPluginEditor::valueChanged(CDrawContext* context, CControl* control)
{
    if (control == nullptr)
        return;
    ZGuiEditor::valueChanged(context, control);
    AudioEffect* fx = getZEffect();
    if (fx == nullptr)
        return;
    const long t = control->getTag();
    const float v = control->getValue();
    switch (t) {
    case kKey:
    case kScale:
    case kAlgorithm:
    case kSceneMidi: {
        auto* menu = dynamic_cast<ZMatrixMenu*>(control);
        const std::int32_t i = menu != nullptr ? menu->getSelection() : -1;
        if (i != -1) {
            menu->checkOnly(i);
            fx->setParameterAutomated(t, getZEffect()->toNormalized(t, static_cast<float>(i)));
        }
        break;
    }
    case kBypassKey:
    case kScene1Key:
    case kScene2Key:
    case kScene3Key: {
        auto* menu = dynamic_cast<ZMatrixMenu*>(control);
        const std::int32_t i = menu != nullptr ? menu->getSelection() : -1;
        // A key that another function already uses cannot be taken; "NONE" always can.
        if (i < 0 || i > 11 || (i != 0 && findKeyShortcut(kPcKeyCodes[i]) != -1))
            break;
        menu->checkOnly(i);
        fx->setParameterAutomated(t, getZEffect()->toNormalized(t, static_cast<float>(i)));
        break;
    }
    case kCustomMask: {
        int mask = 0;
        for (int pc = 0; pc < 12; ++pc)
            if (mNoteSelection != nullptr && mNoteSelection->isCustomNote(static_cast<std::int16_t>(pc)))
                mask += 1 << pc;
        setLedsFromSelection(true, context);
        const bool wasCustom = static_cast<int>(getZEffect()->getPlainValue(kScale)) == kScaleCustom;
        fx->setParameterAutomated(kCustomMask, getZEffect()->toNormalized(kCustomMask, static_cast<float>(mask)));
        // The edit switched "Scale" to Custom inside the plug-in; the host's automation records it too, so that the
        // mask played back elsewhere is heard.
        if (!wasCustom && static_cast<int>(getZEffect()->getPlainValue(kScale)) == kScaleCustom)
            fx->setParameterAutomated(kScale, fx->getParameter(kScale));
        break;
    }
    case kAboutTag:
        showAbout();
        break;
    default:
        // Pictures, lamps and the editor's own controls change no parameter.
        if (t < 0 || t >= kFirstEditorTag)
            break;
        fx->setParameterAutomated(t, v);
        break;
    }
    if (t == kLoLimit || t == kHiLimit) {
        setChangedTag(t == kLoLimit ? kHiLimit : kLoLimit);
        update();
    }
    setChangedTag(t == kSceneSw ? kAllChanged : t);
    update();
}

void PitchCorrectorPluginEditor::idle()
{
    ZGuiEditor::idle();
    // A host may go on idling a closed editor; reports and requests wait for the window.
    if (!mReady.load())
        return;
    if (mCommitPending.exchange(false))
        ZGhostTextEdit::commitActiveEdit(frame);
    if (mPlugin != nullptr) {
        for (int k = 0; k < 8; ++k) {
            const float value = mPlugin->getInterlockValue(k);
            if (value != mReportedInterlock[k]) {
                // Marked first: a host that idles the editor from inside the report finds nothing left to tell.
                mReportedInterlock[k] = value;
                mPlugin->reportAutomated(kLimitParams[k], value);
            }
        }
    }
    applySceneRequest();
}
