/*
 * Selects the bitmaps, which are the generated artwork when QUILLON_HAVE_ARTWORK is defined and
 * the placeholder pictures otherwise. Then it registers one module holding the about dialog, the
 * bitmaps and the cursors, and gives that module's instance to vstgui.
 */
#include "QuillonResources.h"

#include "gui/ModalDlg.h"
#include "vstgui.h"

#if defined(QUILLON_HAVE_ARTWORK)
#include "QuillonArtwork.h"
#endif

std::span<const platform::BitmapResource> quillonBitmaps()
{
#if defined(QUILLON_HAVE_ARTWORK)
    return {kQuillonBitmaps, kQuillonBitmapCount};
#else
    return quillonPlaceholderBitmaps();
#endif
}

HINSTANCE registerQuillonResources()
{
    static const platform::DialogResource dialogs[] = {
        {0, "IDD_ABOUT", LANG_ENGLISH_US, &aboutTemplate(AboutLayout::kQuillon)},
    };
    static const platform::ResourceModule module{"Quillon.so", dialogs, {}, quillonBitmaps(), quillonCursors()};
    // These statics register once, so repeated calls reuse the same registration and instance.
    static const platform::ModuleRegistration registration(module);
    platform::vstgui::setResourceModule(registration.instance());
    return registration.instance();
}
