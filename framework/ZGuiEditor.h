// The editor base as code without a window layer sees it: the calls the effect makes on an attached editor, with
// nothing behind them. Plug-ins and tests that link no window layer use this one; the editor base with its frame,
// controls and bitmaps is gui/ZGuiEditor.h (library corvan_framework_gui). A program uses one of the two, never both.
#pragma once

#ifdef CORVAN_WINDOWED_ZGUIEDITOR
#error "gui/ZGuiEditor.h is already included: a program uses one editor base"
#endif
#define CORVAN_HEADLESS_ZGUIEDITOR

#include "AudioEffectX.h"
#include "ZAudioEffect.h"

class ZGuiEditor : public AEffEditor, public ZEditorLink
{
public:
    explicit ZGuiEditor(AudioEffect* owner) : AEffEditor(owner) {}

    ZGuiEditor* asGuiEditor() override { return this; }
    void postUpdate() override {}
    void applyDefaultValues() override {}
    void setChangedTag(int /*tag*/) override {}
    void onEffectNotify(int /*code*/, void* /*data*/) override {}
};
