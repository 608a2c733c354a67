// The library's resources: the About dialog and the editor's bitmaps.
#include "LarkspurPluginEdit.h"
#include "ModalDlg.h"
#include "Resources.h"

#include <span>

#ifdef LARKSPUR_HAVE_ARTWORK
#include "LarkspurArtwork.h"
#endif

std::span<const platform::BitmapResource> larkspurPlaceholderBitmaps();

namespace {

std::span<const platform::BitmapResource> editorBitmaps()
{
#ifdef LARKSPUR_HAVE_ARTWORK
    return {kLarkspurBitmaps, kLarkspurBitmapCount};
#else
    return larkspurPlaceholderBitmaps();
#endif
}

} // namespace

HINSTANCE larkspurResourceModule()
{
    static const platform::DialogResource dialogs[] = {
        {0, "IDD_ABOUT", LANG_ENGLISH_US, &aboutTemplate(AboutLayout::kLarkspur)},
    };
    static const platform::ResourceModule module{"Larkspur.so", dialogs, {}, editorBitmaps()};
    static const platform::ModuleRegistration registration(module);
    return registration.instance();
}
