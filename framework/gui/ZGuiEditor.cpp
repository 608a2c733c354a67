/*
 * Implements the editor base and its key-shortcut table. Controls are listed through addControl,
 * which binds each to the parameter record named by its tag and hands it the frame. They reach the
 * frame only in addControlsToFrame, while meters and parameter displays are added to the frame at
 * once when one exists. A parameter change from any thread only posts an update. idle, on the GUI
 * thread, services the effect, runs any pending update through the base, refreshes meters on a
 * timer and ticks animations. close empties every list, while cached bitmaps and the background
 * live until destruction.
 */
#include "ZGuiEditor.h"

#include <algorithm>

// ---- ZKeyboard
// ----------------------------------------------------------------------------------------------------------

bool ZKeyboard::addKey(std::int32_t id, const VstKeyCode& key)
{
    // Removing first keeps each id in the table at most once. The new binding goes to the end, so
    // findKey, which returns the first match, tries it after older bindings. The call always
    // reports success.
    removeKey(id);
    mEntries.push_back(Entry{id, key});
    return true;
}

bool ZKeyboard::removeKey(std::int32_t id)
{
    // addKey keeps ids unique, so the first hit is the only one.
    auto it = std::find_if(mEntries.begin(), mEntries.end(), [id](const Entry& e) { return e.id == id; });
    if (it == mEntries.end())
        return false;
    mEntries.erase(it);
    return true;
}

std::int32_t ZKeyboard::findKey(const VstKeyCode& key) const
{
    // An event that carries neither a character nor a virtual key is no key press: compared by character it would
    // match every entry bound to a virtual key alone.
    if (key.character == 0 && key.virt == 0)
        return -1;
    // With a virtual key, only virt and modifier are compared and the character is ignored.
    // Without one, an entry matches only if its character equals the event's character, which the
    // check above makes nonzero, and the modifiers agree.
    for (const Entry& e : mEntries) {
        const bool match = key.virt != 0 ? (e.key.virt == key.virt && e.key.modifier == key.modifier)
                                         : (e.key.character == key.character && e.key.modifier == key.modifier);
        if (match)
            return e.id;
    }
    return -1;
}

// ---- construction and the frame
// ---------------------------------------------------------------------------------------

ZGuiEditor::ZGuiEditor(AudioEffect* owner)
    : AEffGUIEditor(owner), mEffect(static_cast<ZAudioEffect*>(owner)),
      mParams(mEffect != nullptr ? &mEffect->getParams() : nullptr), mNextMeterTick(GetTickCount() + kMeterIntervalMs),
      mKeyboard(new ZKeyboard)
{
    // The background is loaded here so that rect, the editor size the host asks for, equals the
    // bitmap size before open.
    mBackground = new ZBitmap(getBackgroundBitmapId());
    rect.top = 0;
    rect.left = 0;
    rect.bottom = static_cast<VstInt16>(mBackground->getHeight());
    rect.right = static_cast<VstInt16>(mBackground->getWidth());
}

ZGuiEditor::~ZGuiEditor()
{
    // An editor deleted while open releases its frame, its controls and its groups as close does.
    ZGuiEditor::close();
    delete mKeyboard;
    // getBitmap created each cached bitmap once, so each is forgotten once.
    for (CachedBitmap& c : mBitmapCache)
        c.bitmap->forget();
    if (mBackground != nullptr)
        mBackground->forget();
}

void ZGuiEditor::createFrame(long bitmapId, void* parentWindow)
{
    // A second call while a frame exists keeps the existing frame and background.
    if (frame != nullptr)
        return;
    if (mBackground == nullptr) {
        mBackground = new ZBitmap(bitmapId);
        rect.bottom = static_cast<VstInt16>(mBackground->getHeight());
        rect.right = static_cast<VstInt16>(mBackground->getWidth());
    }
    // The frame takes the size of rect, which is the background's size.
    frame = new CFrame(CRect(0, 0, rect.right - rect.left, rect.bottom - rect.top), parentWindow, this);
    frame->setBackground(mBackground);
}

bool ZGuiEditor::open(void* parentWindow)
{
    if (mEffect != nullptr)
        mEffect->setEditorThread();
    // A host may open again without closing. Building a second set of controls into the frame that is still there
    // would leave the first set listed ahead of it: every refresh would find and write the old controls while the
    // new ones, drawn over them, stay blank. The editor closes first and starts afresh.
    if (mOpen)
        close();
    mOpen = true;
    return AEffGUIEditor::open(parentWindow);
}

void ZGuiEditor::close()
{
    // Listed controls that never reached the frame are still ours to delete.
    for (CControl* c : mControls)
        if (c != nullptr && (frame == nullptr || !frame->isChild(c)))
            delete c;
    delete frame;
    frame = nullptr;
    mAnimatables.clear();
    mControls.clear();
    mMeters.clear();
    mParamDisplays.clear();
    for (ZRadioGroup* g : mRadioGroups)
        delete g;
    mRadioGroups.clear();
    // Resetting the tag makes the first update after reopening set every control from its record.
    mChangedTag = kAllChanged;
    mOpen = false;
    AEffGUIEditor::close();
}

// ---- controls
// ---------------------------------------------------------------------------------------------------------

ZParamInfo* ZGuiEditor::paramOf(long tag) const
{
    // Negative tags, the editor's own tags from 20000 up and tags past the last record all give
    // null. With 12 records, tag 11 gives record 11 and tag 12 gives null.
    if (mParams == nullptr || tag < 0 || tag >= kFirstEditorTag || tag >= static_cast<long>(mParams->size()))
        return nullptr;
    return &(*mParams)[static_cast<std::size_t>(tag)];
}

void ZGuiEditor::attachControl(CControl* control)
{
    // Only ZControl children receive the frame; plain CControls are left as they are.
    if (auto* z = dynamic_cast<ZControl*>(control))
        z->setFrame(frame);
}

void ZGuiEditor::bindParameter(CControl* control, long tag)
{
    auto* z = dynamic_cast<ZControl*>(control);
    // A tag that names no parameter of this effect binds nothing rather than reading past the records.
    if (ZParamInfo* p = paramOf(tag); z != nullptr && p != nullptr)
        z->bindParameter(*p);
}

CControl* ZGuiEditor::addControl(CControl* control)
{
    if (control == nullptr)
        return nullptr;
    // The control is bound, given the frame and listed, but it is not placed in the frame until
    // addControlsToFrame. A null control lists nothing.
    bindParameter(control, control->getTag());
    attachControl(control);
    mControls.push_back(control);
    return control;
}

void ZGuiEditor::addControlsToFrame()
{
    // Defaults are set even without a frame, and before any control joins one.
    applyDefaultValues();
    if (frame == nullptr)
        return;
    for (CControl* c : mControls)
        frame->addView(c);
}

void ZGuiEditor::applyDefaultValues()
{
    for (CControl* c : mControls)
        if (c != nullptr)
            if (ZParamInfo* p = paramOf(c->getTag()))
                c->setDefaultValue(p->defaultValue);
}

CControl* ZGuiEditor::getControl(int index)
{
    // An index out of range gives null rather than reading past the list.
    return index >= 0 && index < getNumControls() ? mControls[static_cast<std::size_t>(index)] : nullptr;
}

CControl* ZGuiEditor::findControl(long tag, int first)
{
    // A negative first starts at 0. Passing one past a found control's index, from indexOfControl,
    // continues to later controls that share the tag.
    for (int i = std::max(0, first); i < getNumControls(); ++i)
        if (mControls[static_cast<std::size_t>(i)] != nullptr &&
            mControls[static_cast<std::size_t>(i)]->getTag() == tag)
            return mControls[static_cast<std::size_t>(i)];
    return nullptr;
}

int ZGuiEditor::indexOfControl(CControl* control)
{
    auto it = std::find(mControls.begin(), mControls.end(), control);
    return it != mControls.end() ? static_cast<int>(it - mControls.begin()) : -1;
}

void ZGuiEditor::setValueByTag(long tag, float value)
{
    // Every control with the tag is set and redrawn, not just the first.
    for (CControl* c : mControls) {
        if (c != nullptr && c->getTag() == tag) {
            c->setValue(value);
            c->redraw();
        }
    }
    updateParamDisplays(tag);
}

CBitmap* ZGuiEditor::getBitmap(long resourceId)
{
    // A linear search by resource id. A second request returns the same bitmap and adds no
    // reference.
    for (const CachedBitmap& c : mBitmapCache)
        if (c.id == resourceId)
            return c.bitmap;
    auto* b = new CBitmap(resourceId);
    mBitmapCache.push_back(CachedBitmap{resourceId, b});
    return b;
}

// ---- meters
// -----------------------------------------------------------------------------------------------------------

void ZGuiEditor::addMeter(CControl* control, std::int16_t meterIndex)
{
    if (control == nullptr)
        return;
    // Meters are not added to mControls, so update never writes record values into them.
    mMeters.push_back(MeterControl{control, meterIndex});
    attachControl(control);
    if (frame != nullptr)
        frame->addView(control);
}

void ZGuiEditor::updateMeters()
{
    if (mEffect == nullptr)
        return;
    const float* values = mEffect->readMeters();
    if (values == nullptr)
        return;
    // Entries with a negative meter index are skipped. The others index the array the effect has
    // just returned.
    for (const MeterControl& m : mMeters)
        if (m.meter >= 0)
            m.control->setValue(values[m.meter]);
}

void ZGuiEditor::enableMeters()
{
    for (const MeterControl& m : mMeters) {
        // Only ZControl meters can be enabled, disabled or redrawn here; other kinds are skipped.
        if (auto* z = dynamic_cast<ZControl*>(m.control)) {
            z->setEnabled(true);
            z->redraw();
        }
    }
}

void ZGuiEditor::disableMeters()
{
    for (const MeterControl& m : mMeters) {
        if (auto* z = dynamic_cast<ZControl*>(m.control)) {
            z->setEnabled(false);
            z->redraw();
        }
    }
}

// ---- parameter displays
// -------------------------------------------------------------------------------------------------

void ZGuiEditor::addParamDisplay(CControl* control, std::int16_t paramIndex)
{
    if (control == nullptr)
        return;
    mParamDisplays.push_back(ParamDisplay{control, paramIndex});
    // An index that names no record still lists the display, but it gets no conversion function.
    if (ZParamInfo* p = paramOf(paramIndex)) {
        if (auto* display = dynamic_cast<CParamDisplay*>(control))
            display->setStringConvert(p->display);
        else if (auto* target = dynamic_cast<ZDisplayFunctionTarget*>(control))
            target->setDisplayFunction(p->display);
    }
    attachControl(control);
    if (frame != nullptr)
        frame->addView(control);
}

CControl* ZGuiEditor::findParamDisplay(std::int16_t paramIndex, int first)
{
    // This search works like findControl: a negative first starts at 0.
    for (int i = std::max(0, first); i < getNumParamDisplays(); ++i)
        if (mParamDisplays[static_cast<std::size_t>(i)].param == paramIndex)
            return mParamDisplays[static_cast<std::size_t>(i)].control;
    return nullptr;
}

void ZGuiEditor::updateParamDisplays(long /*tag*/)
{
    // Every display is set whatever tag is passed, using the plain value the effect converts from
    // its record. paramOf returns null whenever there is no effect, so mEffect is never null when
    // it is used here.
    for (const ParamDisplay& d : mParamDisplays)
        if (ZParamInfo* p = paramOf(d.param))
            d.control->setValue(mEffect->toPlain(d.param, p->value));
}

// ---- radio groups
// -------------------------------------------------------------------------------------------------------

void ZGuiEditor::addRadioGroup(std::int32_t id)
{
    // Duplicate ids are allowed. findRadioGroup searches from the back, so the group added last
    // under an id wins.
    mRadioGroups.push_back(new ZRadioGroup(id));
}

ZRadioGroup* ZGuiEditor::findRadioGroup(std::int32_t id)
{
    for (auto it = mRadioGroups.rbegin(); it != mRadioGroups.rend(); ++it)
        if ((*it)->getId() == id)
            return *it;
    return nullptr;
}

void ZGuiEditor::addToRadioGroup(std::int32_t id, long tag)
{
    ZRadioGroup* g = findRadioGroup(id);
    // Only the first control with the tag joins the group. If the group or the control is missing,
    // nothing changes.
    CControl* c = findControl(tag, 0);
    if (g != nullptr && c != nullptr)
        g->add(c);
}

void ZGuiEditor::selectRadioGroup(std::int32_t id, long tag)
{
    if (ZRadioGroup* g = findRadioGroup(id))
        g->setSelection(static_cast<std::int32_t>(tag));
}

std::int32_t ZGuiEditor::getRadioGroupValue(std::int32_t id)
{
    ZRadioGroup* g = findRadioGroup(id);
    // A missing group reads as selection 0.
    return g != nullptr ? g->getSelection() : 0;
}

// ---- animation and keys
// -------------------------------------------------------------------------------------------------

void ZGuiEditor::addAnimatable(ZAnimatable* a)
{
    // No duplicate check is made, and removeAnimatable takes out only the first occurrence.
    mAnimatables.push_back(a);
}

void ZGuiEditor::removeAnimatable(ZAnimatable* a)
{
    auto it = std::find(mAnimatables.begin(), mAnimatables.end(), a);
    if (it != mAnimatables.end())
        mAnimatables.erase(it);
}

void ZGuiEditor::tickAnimatables(std::uint32_t now)
{
    for (ZAnimatable* a : mAnimatables)
        if (a != nullptr)
            a->tick(now);
}

bool ZGuiEditor::addKeyShortcut(std::int32_t id, const VstKeyCode& key)
{
    return mKeyboard->addKey(id, key);
}

bool ZGuiEditor::removeKeyShortcut(std::int32_t id)
{
    return mKeyboard->removeKey(id);
}

std::int32_t ZGuiEditor::findKeyShortcut(const VstKeyCode& key)
{
    return mKeyboard->findKey(key);
}

int ZGuiEditor::getModifiers()
{
    // GetKeyState is negative while a key is held down. With Shift and Ctrl held the result is 1|8
    // = 9.
    return (GetKeyState(VK_SHIFT) < 0 ? 1 : 0) | (GetKeyState(VK_MENU) < 0 ? 2 : 0) |
           (GetKeyState(VK_CONTROL) < 0 ? 8 : 0);
}

// ---- listener and updates
// -----------------------------------------------------------------------------------------------

void ZGuiEditor::valueChanged(CDrawContext* /*context*/, CControl* control)
{
    if (control == nullptr)
        return;
    // Every group sees the tag, including groups that do not hold the control. The tag is then
    // recorded, so the next update refreshes only the displays.
    for (ZRadioGroup* g : mRadioGroups)
        g->onValueChanged(static_cast<std::int32_t>(control->getTag()));
    setChangedTag(static_cast<int>(control->getTag()));
}

void ZGuiEditor::setParameter(VstInt32 /*index*/, float /*value*/)
{
    // The index and value are ignored. The next update reads every value from the records.
    postUpdate();
}

void ZGuiEditor::update()
{
    // A single control moved by the user already shows its value.
    if (mChangedTag < kAllChanged) {
        updateParamDisplays(mChangedTag);
        return;
    }
    // Only listed controls are set, straight from their record values; meters and displays are
    // not.
    for (CControl* c : mControls)
        if (c != nullptr)
            if (ZParamInfo* p = paramOf(c->getTag()))
                c->setValue(p->value);
    updateParamDisplays(mChangedTag);
}

void ZGuiEditor::idle()
{
    // What other threads left for the editor is taken here, on the GUI thread, before the update it may ask for.
    if (mEffect != nullptr) {
        mEffect->setEditorThread();
        mEffect->serviceEditor();
    }
    AEffGUIEditor::idle();
    const std::uint32_t now = GetTickCount();
    if (mNextMeterTick < now) {
        // Meters are read only when the effect's flags include effFlagsHasVu. The timer still
        // restarts either way.
        if (mEffect != nullptr && (mEffect->getAeffect()->flags & effFlagsHasVu) != 0)
            updateMeters();
        // The next deadline counts from a fresh tick count, so the 80 ms run from the end of the
        // meter update.
        mNextMeterTick = GetTickCount() + kMeterIntervalMs;
    }
    // Animations get the frame's tick count when a frame exists and the system tick count
    // otherwise.
    tickAnimatables(frame != nullptr ? frame->getTicks() : now);
}
