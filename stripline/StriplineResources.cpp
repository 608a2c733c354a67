// The library's resources: the editor's bitmaps and the About box template, registered once per process, and the
// display colour of the value texts.
#include "StriplinePluginEdit.h"

#include "gui/CDmoControls.h"
#include "gui/ModalDlg.h"
#include "vstgui.h"

#include <span>

#if defined(STRIPLINE_GENERATED_ARTWORK)
#include "StriplineArtwork.h"
#endif

std::span<const platform::BitmapResource> striplinePlaceholderBitmaps();

namespace {

std::span<const platform::BitmapResource> striplineBitmaps()
{
#if defined(STRIPLINE_GENERATED_ARTWORK)
    return {kStriplineBitmaps, kStriplineBitmapCount};
#else
    return striplinePlaceholderBitmaps();
#endif
}

} // namespace

void striplineModuleEntry()
{
    static const bool done = [] {
        static const platform::DialogResource dialogs[] = {
            {0, "IDD_ABOUT", LANG_ENGLISH_US, &aboutTemplate(AboutLayout::kStripline)},
        };
        static const platform::ResourceModule module{"OstrandStripline.so", dialogs, {}, striplineBitmaps(), {}};
        static const platform::ModuleRegistration registration(module);
        platform::vstgui::setResourceModule(registration.instance());
        setDisplayTextColour(CColor{0, 255, 213, 0});
        return true;
    }();
    (void)done;
}
