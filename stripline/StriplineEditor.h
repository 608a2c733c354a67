// The Ostrand Stripline editor: one fixed panel on background 500 with the file panel, the input section, the
// dynamics section with its graphs, the meters and the equaliser. Alternative views share places through page
// lists; the graphs receive the plain parameter values; the file-panel switch, the menus' selections, the imported
// scene names and the file name outlive the window.
#pragma once

#include "gui/ZGuiEditor.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class CStriplineCompGraph;
class CStriplineGateGraph;
class CStriplineEqGraph;
class CStriplineMeter;
class StriplinePluginEdit;

// The editor's own controls (tags from 20000 up are never bound to parameters).
enum StriplineEditorTag : long {
    kTagAbout = 20000,
    kTagFilePanel = 20002,
    kTagFileName = 20003,
    kTagImport = 20004,
    kTagExport = 20005,
    kTagSceneMenu = 20006,
    kTagChannelMenu = 20007,
    kTagKneeLabel = 20008,
    kTagDynLibrary = 20009,
    kTagEqLibrary = 20010,
    kTagEqGraph = 20011,
};

// The shared colours of the panel.
extern const CColor kLabelTextColour;
extern const CColor kGraphLineColour;
extern const CColor kGraphFillColour;
extern const char* const kImportTitle;
extern const char* const kExportTitle;

class StriplinePluginEditor : public ZGuiEditor
{
public:
    enum Page { kFileActive, kFileInactive, kCompPage, kGatePage, kLowGain, kLowFilter, kHighGain, kHighFilter };
    static constexpr int kNumPages = 8;

    struct PageEntry
    {
        CControl* control;
        CRect rect;
    };

    explicit StriplinePluginEditor(AudioEffect* owner);
    ~StriplinePluginEditor() override;

    bool open(void* parentWindow) override;
    void close() override;
    void update() override;
    // GUI thread: the effect calls these on the editor's thread, or from the editor's idle for changes made on
    // another thread.
    void setParameter(VstInt32 index, float value) override;
    void applyDefaultValues() override;
    void valueChanged(CDrawContext* context, CControl* control) override;

    virtual void programChanged(int program);
    virtual void showAbout();
    virtual void buildAboutButton();
    virtual void buildFilePanel();
    virtual void buildInputSection();
    virtual void buildGatePage();
    virtual void buildCompressorPage();
    virtual void buildTypeText();
    virtual void buildDynamicsLibraryMenu();
    virtual void buildMeters();
    virtual void buildEqSection();
    virtual void buildLowBand();
    virtual void buildLowMidBand();
    virtual void buildHighMidBand();
    virtual void buildHighBand();
    virtual void buildEqLibraryMenu();
    virtual void setPage(int page);
    virtual void showPage(std::vector<PageEntry>& list);
    virtual void hidePage(std::vector<PageEntry>& list);
    // 0 when cancelled or done, else the file result code (already shown to the person).
    virtual int importFile();
    virtual int exportFile();
    virtual void dynamicsTypeChanged(int type);

    // For tests and the plug-in.
    CStriplineCompGraph* getCompGraph() const { return compGraph; }
    CStriplineGateGraph* getGateGraph() const { return gateGraph; }
    CStriplineEqGraph* getEqGraph() const { return eqGraph; }
    CStriplineMeter* getMeter(int i) const
    {
        return i == 0 ? grMeter : i == 1 ? outMeterL : i == 2 ? outMeterR : nullptr;
    }
    const std::vector<PageEntry>& pageList(int page) const { return pageLists[static_cast<std::size_t>(page)]; }
    const std::string& getFileName() const { return fileName; }
    const std::vector<std::string>& getSceneNames() const { return sceneNames; }

private:
    // What a parameter change does to the views (without the changed tag and the update request).
    void applyParameter(int index, float value);
    void fullRefresh();
    void setTypeText(int type);
    void clearLibrarySelections();
    void sceneRecall(CControl* control);
    void libraryChoice(CControl* control, bool dynamics);
    void eqDrag();
    int plainInt(int index);
    const ZParamInfo* record(int index);
    void addToPage(int page, CControl* control);
    // A dial unit: group (found or made), filmstrip dial and value display, all bound to parameter tag.
    void buildDialUnit(long tag, int x, int y, long dialBitmap, long displayBitmap, bool equaliser, int page,
                       bool switchDial = false);
    void buildDynamicsLabel(long tag, int x, int y, int page, long labelTag = -1);
    void buildDynamicsSwitch(int page);
    void buildPagePicture(long bitmap, int page);
    void buildEqBand(int x, long qTag, long fTag, long gTag, long filterTag, int gainPage, int filterPage);
    CControl* restoreMenu(long tag, std::int32_t selection);

    CStriplineCompGraph* compGraph = nullptr;
    CStriplineGateGraph* gateGraph = nullptr;
    CStriplineEqGraph* eqGraph = nullptr;
    CStriplineMeter* grMeter = nullptr;
    CStriplineMeter* outMeterL = nullptr;
    CStriplineMeter* outMeterR = nullptr;
    std::array<std::vector<PageEntry>, kNumPages> pageLists;
    StriplinePluginEdit* plugin = nullptr;
    float linkValue = 0.0f;
    std::string fileName;
    std::int32_t sceneSelection = -1;
    std::vector<std::string> sceneNames;
    std::int32_t channelSelection = -1;
    std::int32_t dynLibrarySelection = -1;
    std::int32_t eqLibrarySelection = -1;
};
