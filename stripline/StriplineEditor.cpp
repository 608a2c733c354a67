/*
 * Builds the channel strip window when it opens, keeps its graphs, meters, texts and pages in step
 * with the parameters, and turns the person's control changes into parameter writes or editor
 * actions such as file import and export, scene recall, library entries and EQ dragging. A host
 * parameter change goes through setParameter, which applies it at once, records its tag and posts
 * an update. The update runs a full refresh only when the tag says everything changed. Pages come
 * in pairs, and showing one hides its partner by shrinking the partner's controls to an empty
 * rect. close stores the menu selections and drops the graph, meter and page pointers, so they are
 * only valid between open and close.
 */
#include "StriplineEditor.h"

#include "FileDialogs.h"
#include "StriplineGraphs.h"
#include "StriplinePluginEdit.h"
#include "StriplineTables.h"
#include "StriplineViews.h"
#include "files/FileFormat.h"
#include "files/FileTypes.h"
#include "files/Libraries.h"
#include "files/SceneMgr.h"
#include "gui/CDmoControls.h"
#include "gui/ModalDlg.h"

#include <cmath>
#include <cstdio>

using namespace stripline;

const CColor kLabelTextColour{165, 207, 211, 0};
const CColor kGraphLineColour{140, 186, 211, 0};
const CColor kGraphFillColour{51, 74, 112, 0};
const char* const kImportTitle = "Import File";
const char* const kExportTitle = "Export File";

// open passes this id to createFrame as the background bitmap.
int getBackgroundBitmapId()
{
    return 500;
}

namespace {

// Types whose settings sit on the compressor page. Any type that is neither this nor a gate-page
// type leaves the dynamics page unchanged.
bool isCompressorPageType(int t)
{
    return t == kCompressor || t == kExpander || t == kCompanderH || t == kCompanderS;
}

bool isGatePageType(int t)
{
    return t == kGate || t == kDucking;
}

// Counts entries up to the first null pointer; a record with no text list counts 0.
int countTexts(const ZParamInfo& p)
{
    int n = 0;
    if (p.strings != nullptr)
        while (p.strings[n] != nullptr)
            ++n;
    return n;
}

// Only the menu and string controls carry a text rect; any other control passes through unchanged,
// so the page code can hand over every control.
void setTextRectOf(CControl* c, const CRect& r)
{
    if (auto* m = dynamic_cast<CStriplineMatrixMenu*>(c))
        m->setTextRect(r);
    else if (auto* s = dynamic_cast<CStriplineString*>(c))
        s->setTextRect(r);
}

} // namespace

// plugin is null when the owner is not the edit class; scene recall, import and export then do
// nothing.
StriplinePluginEditor::StriplinePluginEditor(AudioEffect* owner)
    : ZGuiEditor(owner), plugin(dynamic_cast<StriplinePluginEdit*>(owner))
{
    // Hosts ask for the size before the first open.
    rect.left = 0;
    rect.top = 0;
    rect.right = 541;
    rect.bottom = 416;
}

StriplinePluginEditor::~StriplinePluginEditor() = default;

// ---- window

bool StriplinePluginEditor::open(void* parentWindow)
{
    // The build calls run after the frame exists and before addControlsToFrame. The file page is
    // chosen before the controls are added, so hidden controls already have an empty rect when
    // they join the frame.
    ZGuiEditor::open(parentWindow);
    createFrame(getBackgroundBitmapId(), parentWindow);
    buildAboutButton();
    buildFilePanel();
    buildInputSection();
    buildGatePage();
    buildCompressorPage();
    buildTypeText();
    buildDynamicsLibraryMenu();
    buildMeters();
    buildEqSection();
    buildLowBand();
    buildLowMidBand();
    buildHighMidBand();
    buildHighBand();
    buildEqLibraryMenu();
    // A panel value of 0 shows the inactive file page; any other value shows the active one.
    if (CControl* link = findControl(kTagFilePanel, 0))
        setPage(link->getValue() == 0.0f ? kFileInactive : kFileActive);
    addControlsToFrame();
    // Marks everything as changed, so the update below runs fullRefresh once and the graphs,
    // meters and pages match the current parameters.
    setChangedTag(kAllChanged);
    update();
    return true;
}

void StriplinePluginEditor::close()
{
    // These values are read before the base close, while findControl can still reach the controls.
    if (CControl* link = findControl(kTagFilePanel, 0))
        linkValue = link->getValue();
    auto saveSelection = [this](long tag, std::int32_t& field) {
        if (auto* menu = dynamic_cast<ZMatrixMenu*>(findControl(tag, 0)))
            field = menu->getSelection();
    };
    saveSelection(kTagSceneMenu, sceneSelection);
    saveSelection(kTagChannelMenu, channelSelection);
    saveSelection(kTagDynLibrary, dynLibrarySelection);
    saveSelection(kTagEqLibrary, eqLibrarySelection);
    ZGuiEditor::close();
    // The graph and meter pointers are nulled and the page lists emptied after the frame is gone.
    // Every refresh path tests these pointers for null.
    compGraph = nullptr;
    gateGraph = nullptr;
    eqGraph = nullptr;
    grMeter = nullptr;
    outMeterL = nullptr;
    outMeterR = nullptr;
    for (auto& list : pageLists)
        list.clear();
}

// ---- refresh from the parameters

const ZParamInfo* StriplinePluginEditor::record(int index)
{
    // Returns null when there is no effect; every caller checks for it.
    return mEffect != nullptr ? mEffect->paramAt(index) : nullptr;
}

int StriplinePluginEditor::plainInt(int index)
{
    // The plain value is truncated toward zero, so -12.7 gives -12. It is 0 when there is no
    // effect.
    return mEffect != nullptr ? static_cast<int>(std::trunc(mEffect->getPlainValue(index))) : 0;
}

void StriplinePluginEditor::setTypeText(int type)
{
    auto* text = dynamic_cast<CStriplineString*>(findControl(kType, 0));
    const ZParamInfo* p = record(kType);
    if (text == nullptr || p == nullptr)
        return;
    // The record's max counts its texts; a text list shorter than that is not read past its end.
    const int count = std::min(static_cast<int>(p->max), countTexts(*p));
    // A type outside 0..count-1 leaves the previous text on screen.
    if (type < 0 || type >= count)
        return;
    char line[96];
    // Written as "name:text"; snprintf cuts anything past 95 characters.
    std::snprintf(line, sizeof(line), "%s:%s", p->name, p->strings[type]);
    text->setText(line);
    text->setDirty(true);
}

void StriplinePluginEditor::fullRefresh()
{
    // Each graph is fed from the plain values only if it currently exists.
    if (gateGraph != nullptr) {
        gateGraph->setDynamicsType(plainInt(kType));
        gateGraph->setThreshold(plainInt(kThreshold));
        gateGraph->setRange(plainInt(kRange));
        gateGraph->setAttack(plainInt(kAttack));
        gateGraph->setDecay(plainInt(kDecay));
        gateGraph->setHold(plainInt(kHold));
    }
    if (compGraph != nullptr) {
        compGraph->setDynamicsType(plainInt(kType));
        compGraph->setThreshold(plainInt(kThreshold));
        compGraph->setRatio(plainInt(kRatio));
        compGraph->setAttack(plainInt(kAttack));
        compGraph->setRelease(plainInt(kRelease));
        compGraph->setOutGain(plainInt(kOutGain));
        compGraph->setKnee(plainInt(kKnee));
    }
    if (eqGraph != nullptr) {
        // Each row holds one band's Q, frequency and gain parameters, from band 0 (low) to band 3
        // (high).
        static constexpr int kBandParams[4][3] = {
            {kLowQ, kLowF, kLowG}, {kLowMidQ, kLowMidF, kLowMidG}, {kHiMidQ, kHiMidF, kHiMidG}, {kHiQ, kHiF, kHiG}};
        for (int b = 0; b < 4; ++b) {
            eqGraph->setBandQ(b, plainInt(kBandParams[b][0]));
            eqGraph->setBandFreq(b, plainInt(kBandParams[b][1]));
            eqGraph->setBandGain(b, plainInt(kBandParams[b][2]));
            if (b == 0)
                eqGraph->setHpfOn(plainInt(kHpfOn) != 0);
        }
        eqGraph->setLpfOn(plainInt(kLpfOn) != 0);
    }
    // A dynamics switch at or above 0.5 in plain units enables both output meters.
    const bool dynamicsOn = mEffect != nullptr && mEffect->getPlainValue(kDynamicsSw) >= 0.5f;
    for (CStriplineMeter* m : {outMeterL, outMeterR}) {
        if (m != nullptr) {
            m->setEnabled(dynamicsOn);
            m->setDirty(true);
        }
    }
    const int t = plainInt(kType);
    if (isCompressorPageType(t))
        setPage(kCompPage);
    else if (isGatePageType(t))
        setPage(kGatePage);
    setTypeText(t);
    // The two EQ page pairs are independent. Low Q at the high-pass position shows the low filter
    // page; high Q at the low-pass position shows the high filter page.
    setPage(plainInt(kLowQ) == kQHighPass ? kLowFilter : kLowGain);
    setPage(plainInt(kHiQ) == kQLowPass ? kHighFilter : kHighGain);
}

void StriplinePluginEditor::update()
{
    ZGuiEditor::update();
    // A single-parameter change was already applied by applyParameter. Resetting the tag to 0
    // stops the next update from refreshing everything again.
    if (getChangedTag() == kAllChanged) {
        fullRefresh();
        setChangedTag(0);
    }
}

void StriplinePluginEditor::applyDefaultValues()
{
    ZGuiEditor::applyDefaultValues();
    fullRefresh();
}

void StriplinePluginEditor::setParameter(VstInt32 index, float value)
{
    // Changes that arrive while no frame exists are dropped. The fullRefresh in the next open
    // reads the current values anyway.
    if (frame == nullptr)
        return;
    applyParameter(index, value);
    setChangedTag(index);
    postUpdate();
}

void StriplinePluginEditor::applyParameter(int index, float value)
{
    // For a known index, the control shows the effect's stored normalised value and the plain
    // value comes from toPlain. For any other index, the passed value serves as both.
    const bool known = index >= 0 && index < kNumParams && mEffect != nullptr;
    const float v = known ? mEffect->getParameter(index) : value;
    if (CControl* c = findControl(index, 0))
        c->setValue(v);
    const float p = known ? mEffect->toPlain(index, value) : value;
    const int n = static_cast<int>(std::trunc(p));
    // n16 wraps to 16 bits, so n = 70000 gives 4464.
    const int n16 = static_cast<std::int16_t>(n);
    switch (index) {
    case kDynamicsSw:
        for (CStriplineMeter* m : {outMeterL, outMeterR}) {
            if (m != nullptr) {
                m->setEnabled(p >= 0.5f);
                m->setDirty(true);
            }
        }
        break;
    case kType:
        if (gateGraph != nullptr)
            gateGraph->setDynamicsType(n);
        if (compGraph != nullptr)
            compGraph->setDynamicsType(n);
        if (isCompressorPageType(n))
            setPage(kCompPage);
        else if (isGatePageType(n))
            setPage(kGatePage);
        setTypeText(n);
        // The ratio, output gain and knee records depend on the type, so their controls are
        // rebound after the graphs and page change.
        dynamicsTypeChanged(n);
        break;
    case kAttack:
        if (gateGraph != nullptr)
            gateGraph->setAttack(n);
        if (compGraph != nullptr)
            compGraph->setAttack(n);
        break;
    case kRelease:
        if (compGraph != nullptr)
            compGraph->setRelease(n);
        break;
    case kRatio:
        if (compGraph != nullptr)
            compGraph->setRatio(n);
        break;
    case kOutGain:
        if (compGraph != nullptr)
            compGraph->setOutGain(n);
        break;
    case kKnee:
        if (compGraph != nullptr)
            compGraph->setKnee(n);
        break;
    case kThreshold:
        if (gateGraph != nullptr)
            gateGraph->setThreshold(n);
        if (compGraph != nullptr)
            compGraph->setThreshold(n);
        break;
    case kRange:
        if (gateGraph != nullptr)
            gateGraph->setRange(n);
        break;
    case kHold:
        if (gateGraph != nullptr)
            gateGraph->setHold(n);
        break;
    case kDecay:
        if (gateGraph != nullptr)
            gateGraph->setDecay(n);
        break;
    case kLowQ:
        if (eqGraph != nullptr)
            eqGraph->setBandQ(0, n16);
        setPage(n16 == kQHighPass ? kLowFilter : kLowGain);
        break;
    case kHiQ:
        if (eqGraph != nullptr)
            eqGraph->setBandQ(3, n16);
        setPage(n16 == kQLowPass ? kHighFilter : kHighGain);
        break;
    case kHpfOn:
        if (eqGraph != nullptr)
            eqGraph->setHpfOn(n16 != 0);
        break;
    case kLpfOn:
        if (eqGraph != nullptr)
            eqGraph->setLpfOn(n16 != 0);
        break;
    case kLowF:
    case kLowMidF:
    case kHiMidF:
    case kHiF:
    case kLowG:
    case kLowMidG:
    case kHiMidG:
    case kHiG:
    case kLowMidQ:
    case kHiMidQ:
        if (eqGraph != nullptr) {
            // The band is found by comparing the index with each band's gain index. This relies on
            // every band's Q, frequency and gain indices lying above the previous band's gain
            // index and at or below its own.
            const int band = index <= kLowG ? 0 : index <= kLowMidG ? 1 : index <= kHiMidG ? 2 : 3;
            if (index == kLowMidQ || index == kHiMidQ)
                eqGraph->setBandQ(band, n16);
            else if (index == kLowF || index == kLowMidF || index == kHiMidF || index == kHiF)
                eqGraph->setBandFreq(band, n16);
            else
                eqGraph->setBandGain(band, n16);
        }
        break;
    default:
        break;
    }
}

void StriplinePluginEditor::dynamicsTypeChanged(int type)
{
    // Only the ratio, output gain and knee controls are rebound, so each picks up the range and
    // texts of the record for the new type. The graph limits below are taken from those same
    // records.
    for (CControl* c : mControls) {
        auto* z = dynamic_cast<ZControl*>(c);
        if (z == nullptr)
            continue;
        const long tag = z->getTag();
        if (tag == kRatio || tag == kOutGain || tag == kKnee) {
            if (const ZParamInfo* p = record(static_cast<int>(tag)))
                z->bindParameter(*p);
            z->setDirty(true);
        }
    }
    if (compGraph != nullptr) {
        if (const ZParamInfo* p = record(kRatio))
            compGraph->setRatioLimits(static_cast<int>(p->min), static_cast<int>(p->max));
        if (const ZParamInfo* p = record(kOutGain))
            compGraph->setOutGainLimits(static_cast<int>(p->min), static_cast<int>(p->max));
        if (const ZParamInfo* p = record(kKnee))
            compGraph->setKneeLimits(static_cast<int>(p->min), static_cast<int>(p->max));
    }
    // The knee label is renamed only for compressor-page types, where the knee field's meaning
    // changes between compressors and companders.
    if (isCompressorPageType(type)) {
        auto* label = dynamic_cast<CStriplineString*>(findControl(kTagKneeLabel, 0));
        const ZParamInfo* p = record(kKnee);
        if (label != nullptr && p != nullptr) {
            char name[sizeof(p->name)];
            loadParamText(name, p->name, sizeof(name));
            label->setText(name);
            label->setDirty(true);
        }
    }
}

// ---- the person's changes

void StriplinePluginEditor::valueChanged(CDrawContext* context, CControl* control)
{
    // The base handles the control first. Tags below kFirstEditorTag are treated as parameter
    // indices and written as automated changes. update runs after every tag.
    ZGuiEditor::valueChanged(context, control);
    if (control == nullptr)
        return;
    const long tag = control->getTag();
    const float value = control->getValue();
    switch (tag) {
    case kTagAbout:
        showAbout();
        releaseAboutButton(control);
        break;
    case kTagFilePanel:
        setPage(value == 0.0f ? kFileInactive : kFileActive);
        break;
    case kTagImport:
    case kTagExport:
        if (tag == kTagImport)
            importFile();
        else
            exportFile();
        // Import and export act as momentary buttons and return to 0 once their dialog finishes.
        control->setValue(0.0f);
        control->setDirty(true);
        break;
    case kTagSceneMenu:
    case kTagChannelMenu:
        sceneRecall(control);
        break;
    case kTagDynLibrary:
        libraryChoice(control, true);
        break;
    case kTagEqLibrary:
        libraryChoice(control, false);
        break;
    case kTagEqGraph:
        eqDrag();
        break;
    default:
        if (mEffect != nullptr && tag >= 0 && tag < kFirstEditorTag) {
            mEffect->setParameterAutomated(static_cast<VstInt32>(tag), value);
            setChangedTag(static_cast<int>(tag));
        }
        break;
    }
    update();
}

void StriplinePluginEditor::clearLibrarySelections()
{
    for (long tag : {kTagDynLibrary, kTagEqLibrary}) {
        if (auto* menu = dynamic_cast<ZMatrixMenu*>(findControl(tag, 0))) {
            menu->setSelection(-1);
            menu->checkOnly(-1);
            menu->setDirty(true);
        }
    }
}

void StriplinePluginEditor::sceneRecall(CControl* control)
{
    if (auto* menu = dynamic_cast<ZMatrixMenu*>(control)) {
        // A selection of -1 means nothing is chosen, so no item gets a check mark.
        const std::int32_t s = menu->getSelection();
        if (s != -1)
            menu->checkOnly(s);
    }
    if (plugin == nullptr || plugin->getSceneMgr() == nullptr)
        return;
    auto selection = [this](long tag) {
        auto* menu = dynamic_cast<ZMatrixMenu*>(findControl(tag, 0));
        return menu != nullptr ? menu->getSelection() : -1;
    };
    const std::int32_t scene = selection(kTagSceneMenu);
    const std::int32_t channel = selection(kTagChannelMenu);
    // Recall needs both a scene and a channel chosen.
    if (scene == -1 || channel == -1)
        return;
    // A selection naming no held scene or channel recalls nothing rather than sending 28 zeros.
    if (!applySceneChannel(*plugin, *plugin->getSceneMgr(), scene, channel))
        return;
    // After a successful recall, both library menus show no entry, just as after a program change.
    clearLibrarySelections();
}

void StriplinePluginEditor::libraryChoice(CControl* control, bool dynamics)
{
    auto* menu = dynamic_cast<ZMatrixMenu*>(control);
    if (menu == nullptr)
        return;
    const std::int32_t s = menu->getSelection();
    // Nothing is applied when no entry is chosen; otherwise only the chosen entry is checked.
    if (s == -1)
        return;
    menu->checkOnly(s);
    if (mEffect == nullptr)
        return;
    if (dynamics)
        applyDynLibraryEntry(*mEffect, s);
    else
        applyEqLibraryEntry(*mEffect, s);
}

void StriplinePluginEditor::eqDrag()
{
    if (eqGraph == nullptr || mEffect == nullptr)
        return;
    int band = 0;
    int freq = 0;
    int gain = 0;
    // The drag result holds a band and plain frequency and gain values. A band outside 0..3 writes
    // nothing.
    eqGraph->getDragResult(band, freq, gain);
    static constexpr int kBandParams[4][2] = {{kLowF, kLowG}, {kLowMidF, kLowMidG}, {kHiMidF, kHiMidG}, {kHiF, kHiG}};
    if (band < 0 || band > 3)
        return;
    const int f = kBandParams[band][0];
    const int g = kBandParams[band][1];
    // Frequency and gain are converted to normalised values and written as two separate automated
    // changes.
    mEffect->setParameterAutomated(f, mEffect->toNormalized(f, static_cast<float>(freq)));
    mEffect->setParameterAutomated(g, mEffect->toNormalized(g, static_cast<float>(gain)));
}

void StriplinePluginEditor::programChanged(int /*program*/)
{
    clearLibrarySelections();
}

void StriplinePluginEditor::showAbout()
{
    showAboutBox("Ostrand Stripline", "1.0.0");
}

// ---- pages

void StriplinePluginEditor::setPage(int page)
{
    if (page < 0 || page >= kNumPages)
        return;
    // Partner pages differ only in the lowest bit, so page 3 hides page 2 and shows page 3. A page
    // outside 0..kNumPages-1 changes nothing.
    const int other = page ^ 1;
    hidePage(pageLists[static_cast<std::size_t>(other)]);
    showPage(pageLists[static_cast<std::size_t>(page)]);
}

void StriplinePluginEditor::hidePage(std::vector<PageEntry>& list)
{
    for (PageEntry& e : list) {
        // A page is hidden by an empty view and text rect rather than by removal, and its controls
        // are not marked for redraw.
        e.control->setViewSize(CRect(0, 0, 0, 0));
        e.control->setDirty(false);
        setTextRectOf(e.control, CRect(0, 0, 0, 0));
    }
}

void StriplinePluginEditor::showPage(std::vector<PageEntry>& list)
{
    for (PageEntry& e : list) {
        // A control is resized and redrawn only when it is not already at its stored rect.
        if (!(e.control->getViewSize() == e.rect)) {
            e.control->setViewSize(e.rect);
            e.control->setDirty(true);
        }
        const long tag = e.control->getTag();
        CRect text = e.rect;
        // File name and menu texts are indented 5 pixels inside their rect.
        if (tag == kTagFileName || tag == kTagSceneMenu || tag == kTagChannelMenu || tag == kTagDynLibrary ||
            tag == kTagEqLibrary)
            text.left += 5;
        setTextRectOf(e.control, text);
    }
    postUpdate();
}

// ---- files

int StriplinePluginEditor::importFile()
{
    FileTypeRecord type = kSceneFileType;
    std::string path;
    // The dialog's owner is the frame's system window, or null when there is no frame.
    HWND owner = frame != nullptr ? (HWND)frame->getSystemWindow() : nullptr;
    {
        CMyFileDialog dialog(mEffect, owner);
        if (!dialog.open(kImportTitle, 1, &type, path))
            return 0;
    }
    // Only the edit class can import; any other effect has nothing to import into.
    if (plugin == nullptr)
        return 0;
    // A nonzero result is shown as an error box and returned; the menus and file name stay as they
    // were.
    const int r = plugin->importSceneFile(path.c_str());
    if (r != 0) {
        char text[64] = {0};
        fileErrorText(r, text, sizeof(text));
        showErrorBox(owner, "Import Error", text);
        return r;
    }
    CSceneMgr* mgr = plugin->getSceneMgr();
    // The scene menu is refilled from the scene manager with no selection. sceneNames is rebuilt
    // in the same order as the menu items. Each name buffer holds 16 characters plus the
    // terminator.
    if (auto* scenes = dynamic_cast<ZMatrixMenu*>(findControl(kTagSceneMenu, 0))) {
        scenes->setMouseEnabled(true);
        scenes->removeAllItems();
        scenes->setSelection(-1);
        scenes->checkOnly(-1);
        scenes->setDirty(true);
        sceneNames.clear();
        const int count = mgr != nullptr ? mgr->getSceneCount() : 0;
        for (int i = 0; i < count; ++i) {
            char name[17] = {0};
            mgr->getSceneName(i, name);
            scenes->appendItem(name, -1);
            sceneNames.emplace_back(name);
        }
    }
    // The channel menu keeps its items; it is enabled and its selection cleared, so a recall needs
    // a fresh choice of both scene and channel.
    if (auto* channels = dynamic_cast<ZMatrixMenu*>(findControl(kTagChannelMenu, 0))) {
        channels->setMouseEnabled(true);
        channels->setSelection(-1);
        channels->checkOnly(-1);
        channels->setDirty(true);
    }
    if (auto* text = dynamic_cast<CStriplineString*>(findControl(kTagFileName, 0))) {
        const std::string name = fileNameFromPath(path);
        text->setText(name.c_str());
        text->setDirty(true);
        fileName = name;
    }
    return 0;
}

// Returns 0 when the dialog is cancelled or there is no edit plugin; otherwise it returns the
// export result. The file type and creator are set only when the export succeeds.
int StriplinePluginEditor::exportFile()
{
    FileTypeRecord type = kChannelLibraryFileType;
    std::string path;
    HWND owner = frame != nullptr ? (HWND)frame->getSystemWindow() : nullptr;
    CMyFileDialog dialog(mEffect, owner);
    if (!dialog.save(kExportTitle, 1, &type, path))
        return 0;
    if (plugin == nullptr)
        return 0;
    const int r = plugin->exportChannelLibrary(path.c_str());
    if (r == 0) {
        setFileTypeCreator(path.c_str(), 0x5156485F, 0x51564352); // 'QVH_', 'QVCR'
    } else {
        char text[64] = {0};
        fileErrorText(r, text, sizeof(text));
        showErrorBox(owner, "Export Error", text);
    }
    return r;
}
