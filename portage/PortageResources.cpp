// Dialog templates and string tables of Portage in German, English, French and Japanese (UTF-8).
#include "PortageResources.h"

#include "resource.h"

using platform::DialogItemTemplate;
using platform::DialogResource;
using platform::DialogTemplate;
using platform::DlgItemKind;
using platform::StringResource;

namespace portage {

namespace {

// The three setup pages share this style, which leaves out WS_VISIBLE; the select page shows
// itself through SWP_SHOWWINDOW in takePlace and SetWindowPos once it has its placement.
constexpr DWORD kPageStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
// The progress windows are made with CreateDialogParamA and are never shown explicitly, so
// WS_VISIBLE makes them appear on creation, and DS_CENTER centres them on their owner.
constexpr DWORD kMessageStyle = WS_POPUP | WS_VISIBLE | DS_MODALFRAME | DS_CENTER;
// Next is the default push button on every page, so Enter ends a page with IDC_NEXT.
constexpr DWORD kDefButton = BS_DEFPUSHBUTTON | WS_TABSTOP;
constexpr DWORD kButton = BS_PUSHBUTTON | WS_TABSTOP;
// The product boxes toggle on their own when clicked, so selectProc only reads their state with
// IsDlgButtonChecked when Next is pressed.
constexpr DWORD kCheck = BS_AUTOCHECKBOX | WS_TABSTOP;
// A one-unit-high black frame spanning the page width draws the rule above the button row.
constexpr DWORD kLine = SS_BLACKFRAME;
// The progress text is centred horizontally, and vertically by SS_CENTERIMAGE, inside a static
// that covers the whole window.
constexpr DWORD kCentred = SS_CENTER | SS_CENTERIMAGE;
// The summary edit is read-only and multi-line; its text comes from buildSummary, whose line
// breaks must be "\r\n" for the edit control to break lines.
constexpr DWORD kSummary = ES_MULTILINE | ES_READONLY | WS_VSCROLL | WS_BORDER;
// The folder list is a report-style list view without column headers; its contents and check boxes
// are filled at run time, as every template row here has an empty text.
constexpr DWORD kFolderList = LVS_REPORT | LVS_NOCOLUMNHEADER | WS_BORDER | WS_TABSTOP;

constexpr auto B = DlgItemKind::Button;
constexpr auto S = DlgItemKind::Static;
constexpr auto E = DlgItemKind::Edit;
// Short aliases for the control kinds, used only to keep the item rows below narrow; each row
// reads id, kind, style, text, then four layout numbers.
constexpr auto L = DlgItemKind::ListView;

// The Latin-script templates use kSans at size 8; the Japanese templates use kGothic at size 9.
constexpr const char* kSans = "MS Sans Serif";
constexpr const char* kGothic = "MS UI Gothic";

// ---- English ----------------------------------------------------------------------------------------------------

constexpr DialogItemTemplate kSelectEn[] = {
    {IDC_NEXT, B, kDefButton, "&Next>", 215, 196, 50, 14},
    {IDC_CANCEL_SETUP, B, kButton, "Cancel", 272, 196, 50, 14},
    {-1, S, SS_LEFT, "Select (click) the Plug-in software to be installed.", 25, 22, 255, 18},
    {IDC_LARKSPUR, B, kCheck, " Larkspur", 26, 50, 92, 10},
    {IDC_BRASSICA, B, kCheck, " Brassica", 26, 70, 92, 10},
    {IDC_QUILLON, B, kCheck, " Quillon", 26, 90, 92, 10},
    {IDC_FERNLOW, B, kCheck, " Fernlow", 26, 110, 92, 10},
    {-1, S, kLine, "", 0, 186, 334, 1},
    {IDC_BACK, B, kButton, "<&Back", 165, 196, 50, 14},
};

// The summary page: the read-only edit IDC_SUMMARY fills most of the page above the rule, and the
// three buttons share the row used by the other pages.
constexpr DialogItemTemplate kInfoEn[] = {
    {IDC_NEXT, B, kDefButton, "&Next>", 215, 196, 50, 14},
    {IDC_CANCEL_SETUP, B, kButton, "Cancel", 272, 196, 50, 14},
    {IDC_BACK, B, kButton, "<&Back", 165, 196, 50, 14},
    {-1, S, SS_LEFT, "Setup will install the following software programs.", 6, 5, 319, 10},
    {-1, S, kLine, "", 0, 186, 334, 1},
    {IDC_SUMMARY, E, kSummary, "", 5, 21, 320, 156},
};

// The destination page adds the folder list and an Add button above the rule; its template is one
// unit wider and taller than the other two pages.
constexpr DialogItemTemplate kDestinationEn[] = {
    {IDC_NEXT, B, kDefButton, "&Next>", 215, 196, 50, 14},
    {IDC_CANCEL_SETUP, B, kButton, "Cancel", 272, 196, 50, 14},
    {-1, S, SS_LEFT, "Specify the destination location to which the Plug-in module is to be copied.", 5, 5, 255, 10},
    {-1, S, kLine, "", 0, 186, 334, 1},
    {IDC_BACK, B, kButton, "<&Back", 165, 196, 50, 14},
    {-1, S, SS_LEFT, "Setup will install the Plug-in module to the following folder.", 14, 20, 220, 10},
    {-1, S, SS_LEFT,
     "If the destination folder you want to specify is not included in the following list, click [Add] and add a "
     "folder to list.",
     14, 30, 317, 20},
    {-1, S, SS_LEFT,
     "If you don't want to copy to the checkmarked folder, click the box next to the folder name to un-checkmark it.",
     14, 52, 316, 18},
    {-1, S, SS_LEFT, "Click [Next] to start copying/deleting the application.", 14, 72, 312, 10},
    {IDC_FOLDER_LIST, L, kFolderList, "", 14, 90, 311, 70},
    {IDC_ADD_FOLDER, B, kButton, "Add", 272, 167, 50, 14},
};

// The "%s" in this template text is never formatted here; messageProc replaces the whole text when
// ShowMessageDialog gets one, and leaves this text as it stands for a null text.
constexpr DialogItemTemplate kMessageEn[] = {
    {IDC_MESSAGE_TEXT, S, kCentred, "Now installing %s.", 0, 0, 231, 78},
};

// The searching window has its own static id, IDC_SEARCH_TEXT, so the message window's text id
// does not address it.
constexpr DialogItemTemplate kSearchingEn[] = {
    {IDC_SEARCH_TEXT, S, kCentred, "Now searching for the VST plug-ins folder.", 0, 0, 187, 63},
};

// Each page's size matches in all four languages (332 by 218, the destination page 333 by 219),
// and only the caption, font and items differ.
constexpr DialogTemplate kSelectEnDlg{kPageStyle, 0, 0, 332, 218, "Choose the Install Software", kSans, 8, kSelectEn};
constexpr DialogTemplate kInfoEnDlg{kPageStyle, 0, 0, 332, 218, "Information", kSans, 8, kInfoEn};
constexpr DialogTemplate kDestinationEnDlg{kPageStyle,    0, 0, 333, 219, "Specify Destination Location", kSans, 8,
                                           kDestinationEn};
// The progress windows have no caption; with kMessageStyle they have a modal frame but no title
// bar or close box.
constexpr DialogTemplate kMessageEnDlg{kMessageStyle, 0, 0, 231, 78, nullptr, kSans, 8, kMessageEn};
constexpr DialogTemplate kSearchingEnDlg{kMessageStyle, 0, 0, 187, 63, nullptr, kSans, 8, kSearchingEn};

// ---- German -----------------------------------------------------------------------------------------------------

constexpr DialogItemTemplate kSelectDe[] = {
    {IDC_NEXT, B, kDefButton, "&Weiter >", 212, 196, 52, 14},
    {IDC_CANCEL_SETUP, B, kButton, "Abbrechen", 270, 196, 52, 14},
    {-1, S, SS_LEFT, "Wählen Sie die Plug-in-Software, die installiert werden soll, durch Anklicken aus.", 25, 22, 285,
     18},
    {IDC_LARKSPUR, B, kCheck, " Larkspur", 26, 50, 92, 10},
    {IDC_BRASSICA, B, kCheck, " Brassica", 26, 70, 92, 10},
    {IDC_QUILLON, B, kCheck, " Quillon", 26, 90, 92, 10},
    {IDC_FERNLOW, B, kCheck, " Fernlow", 26, 110, 92, 10},
    {-1, S, kLine, "", 0, 186, 334, 1},
    {IDC_BACK, B, kButton, "< &Zurück", 160, 196, 52, 14},
};

// The German pages use wider buttons (52 instead of 50) and move Next and Back left, so the row
// still ends at the same right edge as in English.
constexpr DialogItemTemplate kInfoDe[] = {
    {IDC_NEXT, B, kDefButton, "&Weiter >", 212, 196, 52, 14},
    {IDC_CANCEL_SETUP, B, kButton, "Abbrechen", 270, 196, 52, 14},
    {IDC_BACK, B, kButton, "< &Zurück", 160, 196, 52, 14},
    {-1, S, SS_LEFT, "Das Setup installiert die folgenden Programme.", 6, 5, 319, 10},
    {-1, S, kLine, "", 0, 186, 334, 1},
    {IDC_SUMMARY, E, kSummary, "", 5, 21, 320, 156},
};

// The German destination texts sit one or two units higher than the English ones, and the list is
// two units taller, so the longer sentences fit above it.
constexpr DialogItemTemplate kDestinationDe[] = {
    {IDC_NEXT, B, kDefButton, "&Weiter >", 212, 196, 52, 14},
    {IDC_CANCEL_SETUP, B, kButton, "Abbrechen", 270, 196, 52, 14},
    {-1, S, SS_LEFT, "Legen Sie den Zielordner fest, in den das Plug-in-Modul kopiert werden soll.", 5, 5, 320, 10},
    {-1, S, kLine, "", 0, 186, 334, 1},
    {IDC_BACK, B, kButton, "< &Zurück", 160, 196, 52, 14},
    {-1, S, SS_LEFT, "Das Setup installiert das Plug-in-Modul in den folgenden Ordner.", 14, 19, 260, 10},
    {-1, S, SS_LEFT,
     "Ist der gewünschte Zielordner nicht in der folgenden Liste enthalten, klicken Sie auf [Hinzufügen] und fügen "
     "Sie der Liste einen Ordner hinzu.",
     14, 29, 317, 20},
    {-1, S, SS_LEFT,
     "Wenn Sie nicht in einen markierten Ordner kopieren möchten, klicken Sie auf das Kästchen neben dem "
     "Ordnernamen, um die Markierung zu entfernen.",
     14, 50, 316, 18},
    {-1, S, SS_LEFT, "Klicken Sie auf [Weiter], um mit dem Kopieren/Löschen der Anwendung zu beginnen.", 14, 71, 316,
     10},
    {IDC_FOLDER_LIST, L, kFolderList, "", 14, 88, 311, 72},
    {IDC_ADD_FOLDER, B, kButton, "Hinzufügen", 270, 166, 52, 14},
};

// The German sentence puts "%s" first; the position of the placeholder differs by language, which
// matters only where the text is formatted.
constexpr DialogItemTemplate kMessageDe[] = {
    {IDC_MESSAGE_TEXT, S, kCentred, "%s wird jetzt installiert.", 0, 0, 231, 78},
};

constexpr DialogItemTemplate kSearchingDe[] = {
    {IDC_SEARCH_TEXT, S, kCentred, "Der Ordner für VST-Plug-ins wird gesucht.", 0, 0, 187, 63},
};

// The German select caption is longer than the English one; the page keeps the same size.
constexpr DialogTemplate kSelectDeDlg{kPageStyle, 0, 0,        332, 218, "Zu installierende Software auswählen",
                                      kSans,      8, kSelectDe};
constexpr DialogTemplate kInfoDeDlg{kPageStyle, 0, 0, 332, 218, "Information", kSans, 8, kInfoDe};
// The German destination caption shares the page size of the other languages.
constexpr DialogTemplate kDestinationDeDlg{kPageStyle,    0, 0, 333, 219, "Zielordner festlegen", kSans, 8,
                                           kDestinationDe};
constexpr DialogTemplate kMessageDeDlg{kMessageStyle, 0, 0, 231, 78, nullptr, kSans, 8, kMessageDe};
constexpr DialogTemplate kSearchingDeDlg{kMessageStyle, 0, 0, 187, 63, nullptr, kSans, 8, kSearchingDe};

// ---- French -----------------------------------------------------------------------------------------------------

constexpr DialogItemTemplate kSelectFr[] = {
    {IDC_NEXT, B, kDefButton, "&Suivant >", 210, 196, 54, 14},
    {IDC_CANCEL_SETUP, B, kButton, "Annuler", 270, 196, 52, 14},
    {-1, S, SS_LEFT, "Sélectionnez (d'un clic) les logiciels plug-in à installer.", 25, 22, 280, 18},
    {IDC_LARKSPUR, B, kCheck, " Larkspur", 26, 50, 92, 10},
    {IDC_BRASSICA, B, kCheck, " Brassica", 26, 70, 92, 10},
    {IDC_QUILLON, B, kCheck, " Quillon", 26, 90, 92, 10},
    {IDC_FERNLOW, B, kCheck, " Fernlow", 26, 110, 92, 10},
    {-1, S, kLine, "", 0, 186, 334, 1},
    {IDC_BACK, B, kButton, "< &Précédent", 154, 196, 54, 14},
};

// The French buttons are wider for Next and Back (54) than for Cancel (52), and Back starts
// further left, at 154.
constexpr DialogItemTemplate kInfoFr[] = {
    {IDC_NEXT, B, kDefButton, "&Suivant >", 210, 196, 54, 14},
    {IDC_CANCEL_SETUP, B, kButton, "Annuler", 270, 196, 52, 14},
    {IDC_BACK, B, kButton, "< &Précédent", 154, 196, 54, 14},
    {-1, S, SS_LEFT, "Le programme d'installation va installer les logiciels suivants.", 6, 5, 319, 10},
    {-1, S, kLine, "", 0, 186, 334, 1},
    {IDC_SUMMARY, E, kSummary, "", 5, 21, 320, 156},
};

// The French destination page keeps the German layout for its texts and list, with the sentences
// widened where the French is longer.
constexpr DialogItemTemplate kDestinationFr[] = {
    {IDC_NEXT, B, kDefButton, "&Suivant >", 210, 196, 54, 14},
    {IDC_CANCEL_SETUP, B, kButton, "Annuler", 270, 196, 52, 14},
    {-1, S, SS_LEFT, "Indiquez l'emplacement de destination dans lequel le module plug-in doit être copié.", 5, 5, 320,
     10},
    {-1, S, kLine, "", 0, 186, 334, 1},
    {IDC_BACK, B, kButton, "< &Précédent", 154, 196, 54, 14},
    {-1, S, SS_LEFT, "Le programme d'installation va installer le module plug-in dans le dossier suivant.", 14, 19, 310,
     10},
    {-1, S, SS_LEFT,
     "Si le dossier de destination souhaité ne figure pas dans la liste ci-dessous, cliquez sur [Ajouter] pour "
     "ajouter un dossier à la liste.",
     14, 29, 317, 20},
    {-1, S, SS_LEFT,
     "Si vous ne souhaitez pas copier dans un dossier coché, cliquez sur la case située à côté de son nom pour la "
     "décocher.",
     14, 50, 316, 18},
    {-1, S, SS_LEFT, "Cliquez sur [Suivant] pour lancer la copie ou la suppression de l'application.", 14, 71, 316, 10},
    {IDC_FOLDER_LIST, L, kFolderList, "", 14, 88, 311, 72},
    {IDC_ADD_FOLDER, B, kButton, "Ajouter", 270, 166, 52, 14},
};

// The French progress text, like the others, has its placeholder left unformatted unless
// ShowMessageDialog passes a text.
constexpr DialogItemTemplate kMessageFr[] = {
    {IDC_MESSAGE_TEXT, S, kCentred, "Installation de %s en cours.", 0, 0, 231, 78},
};

constexpr DialogItemTemplate kSearchingFr[] = {
    {IDC_SEARCH_TEXT, S, kCentred, "Recherche du dossier des plug-ins VST en cours.", 0, 0, 187, 63},
};

// The French select caption uses an accented letter, stored as UTF-8 like all texts in this file.
constexpr DialogTemplate kSelectFrDlg{kPageStyle, 0, 0,        332, 218, "Choix des logiciels à installer",
                                      kSans,      8, kSelectFr};
constexpr DialogTemplate kInfoFrDlg{kPageStyle, 0, 0, 332, 218, "Informations", kSans, 8, kInfoFr};
// The French destination page has the same size as in every other language.
constexpr DialogTemplate kDestinationFrDlg{kPageStyle,    0, 0, 333, 219, "Choix du dossier de destination", kSans, 8,
                                           kDestinationFr};
constexpr DialogTemplate kMessageFrDlg{kMessageStyle, 0, 0, 231, 78, nullptr, kSans, 8, kMessageFr};
constexpr DialogTemplate kSearchingFrDlg{kMessageStyle, 0, 0, 187, 63, nullptr, kSans, 8, kSearchingFr};

// ---- Japanese ---------------------------------------------------------------------------------------------------

constexpr DialogItemTemplate kSelectJa[] = {
    {IDC_NEXT, B, kDefButton, "次へ(&N) >", 215, 196, 50, 14},
    {IDC_CANCEL_SETUP, B, kButton, "キャンセル", 272, 196, 50, 14},
    {-1, S, SS_LEFT, "インストールするプラグイン ソフトウェアを選択 (クリック) してください。", 25, 16, 280, 12},
    {IDC_LARKSPUR, B, kCheck, " Larkspur", 26, 50, 92, 11},
    {IDC_BRASSICA, B, kCheck, " Brassica", 26, 70, 92, 11},
    {IDC_QUILLON, B, kCheck, " Quillon", 26, 90, 92, 11},
    {IDC_FERNLOW, B, kCheck, " Fernlow", 26, 110, 92, 11},
    {-1, S, kLine, "", 0, 186, 334, 1},
    {IDC_BACK, B, kButton, "< 戻る(&B)", 165, 196, 50, 14},
    {-1, S, SS_LEFT, "選択が済んだら [次へ] をクリックしてください。", 25, 30, 280, 12},
};

// The Japanese summary heading is 12 units high instead of 10; the summary edit itself keeps the
// size it has in the other languages.
constexpr DialogItemTemplate kInfoJa[] = {
    {IDC_NEXT, B, kDefButton, "次へ(&N) >", 215, 196, 50, 14},
    {IDC_CANCEL_SETUP, B, kButton, "キャンセル", 272, 196, 50, 14},
    {IDC_BACK, B, kButton, "< 戻る(&B)", 165, 196, 50, 14},
    {-1, S, SS_LEFT, "次のソフトウェアがインストールされます。", 6, 5, 319, 12},
    {-1, S, kLine, "", 0, 186, 334, 1},
    {IDC_SUMMARY, E, kSummary, "", 5, 21, 320, 156},
};

// The Japanese destination texts are 12 units high and shifted down slightly compared with German
// and French, and the list keeps the English position and height.
constexpr DialogItemTemplate kDestinationJa[] = {
    {IDC_NEXT, B, kDefButton, "次へ(&N) >", 215, 196, 50, 14},
    {IDC_CANCEL_SETUP, B, kButton, "キャンセル", 272, 196, 50, 14},
    {-1, S, SS_LEFT, "プラグイン モジュールのコピー先を指定してください。", 5, 5, 255, 12},
    {-1, S, kLine, "", 0, 186, 334, 1},
    {IDC_BACK, B, kButton, "< 戻る(&B)", 165, 196, 50, 14},
    {-1, S, SS_LEFT, "プラグイン モジュールは次のフォルダーにインストールされます。", 14, 19, 300, 12},
    {-1, S, SS_LEFT,
     "指定したいコピー先のフォルダーが次の一覧にない場合は、[追加] をクリックして一覧にフォルダーを追加してください"
     "。",
     14, 31, 317, 20},
    {-1, S, SS_LEFT,
     "チェックマークの付いたフォルダーにコピーしない場合は、フォルダー名の横のボックスをクリックしてチェックマークを"
     "外してください。",
     14, 52, 316, 20},
    {-1, S, SS_LEFT, "[次へ] をクリックすると、アプリケーションのコピー/削除を開始します。", 14, 73, 312, 12},
    {IDC_FOLDER_LIST, L, kFolderList, "", 14, 90, 311, 70},
    {IDC_ADD_FOLDER, B, kButton, "追加", 272, 167, 50, 14},
};

// The Japanese progress text has its own placement of the placeholder, at the start of the
// sentence.
constexpr DialogItemTemplate kMessageJa[] = {
    {IDC_MESSAGE_TEXT, S, kCentred, "%s をインストールしています。", 0, 0, 231, 78},
};

// The Japanese searching text mirrors IDS_SEARCHING for this language.
constexpr DialogItemTemplate kSearchingJa[] = {
    {IDC_SEARCH_TEXT, S, kCentred, "VST プラグイン フォルダーを検索しています。", 0, 0, 187, 63},
};

// The Japanese pages use kGothic at size 9; the select page also has a tenth item, a second
// instruction line under the first.
constexpr DialogTemplate kSelectJaDlg{kPageStyle, 0, 0,        332, 218, "インストールするソフトウェアの選択",
                                      kGothic,    9, kSelectJa};
constexpr DialogTemplate kInfoJaDlg{kPageStyle, 0, 0, 332, 218, "情報", kGothic, 9, kInfoJa};
// The Japanese destination caption shares the 333 by 219 page size.
constexpr DialogTemplate kDestinationJaDlg{kPageStyle,    0, 0, 333, 219, "インストール先の指定", kGothic, 9,
                                           kDestinationJa};
// The Japanese progress windows switch to kGothic at size 9 like the pages, with the same window
// sizes as the other languages.
constexpr DialogTemplate kMessageJaDlg{kMessageStyle, 0, 0, 231, 78, nullptr, kGothic, 9, kMessageJa};
constexpr DialogTemplate kSearchingJaDlg{kMessageStyle, 0, 0, 187, 63, nullptr, kGothic, 9, kSearchingJa};

// ---- tables -----------------------------------------------------------------------------------------------------

constexpr LANGID DE = LANG_GERMAN_GERMANY;
// Language ids for the tables below; each dialog and string is stored once under each of the four.
constexpr LANGID EN = LANG_ENGLISH_US;
constexpr LANGID FR = LANG_FRENCH_FRANCE;
constexpr LANGID JA = LANG_JAPANESE_JAPAN;

// There are twenty entries, one for each of the five dialog ids in each of the four languages, so
// every language has a full set of pages and progress windows.
constexpr DialogResource kDialogs[] = {
    {IDD_SELECT, nullptr, DE, &kSelectDeDlg},
    {IDD_INFO, nullptr, DE, &kInfoDeDlg},
    {IDD_DESTINATION, nullptr, DE, &kDestinationDeDlg},
    {IDD_MESSAGE, nullptr, DE, &kMessageDeDlg},
    {IDD_SEARCHING, nullptr, DE, &kSearchingDeDlg},
    {IDD_SELECT, nullptr, EN, &kSelectEnDlg},
    {IDD_INFO, nullptr, EN, &kInfoEnDlg},
    {IDD_DESTINATION, nullptr, EN, &kDestinationEnDlg},
    {IDD_MESSAGE, nullptr, EN, &kMessageEnDlg},
    {IDD_SEARCHING, nullptr, EN, &kSearchingEnDlg},
    {IDD_SELECT, nullptr, FR, &kSelectFrDlg},
    {IDD_INFO, nullptr, FR, &kInfoFrDlg},
    {IDD_DESTINATION, nullptr, FR, &kDestinationFrDlg},
    {IDD_MESSAGE, nullptr, FR, &kMessageFrDlg},
    {IDD_SEARCHING, nullptr, FR, &kSearchingFrDlg},
    {IDD_SELECT, nullptr, JA, &kSelectJaDlg},
    {IDD_INFO, nullptr, JA, &kInfoJaDlg},
    {IDD_DESTINATION, nullptr, JA, &kDestinationJaDlg},
    {IDD_MESSAGE, nullptr, JA, &kMessageJaDlg},
    {IDD_SEARCHING, nullptr, JA, &kSearchingJaDlg},
};

// The rule line shared by all languages; its leading and trailing "\r\n" put it on a line of its
// own in the summary edit after the last product line.
#define RULE "\r\n-------------------------------------------------------------------\r\n"

// There are nine strings in each language, all under the same ids. IDS_SUMMARY_HEAD gives two
// blank lines before the product list, the French question uses a no-break space before its
// question mark, and IDS_NO_FOLDER is worded for an OK/Cancel box where OK ends and Cancel returns
// to the folder choice.
constexpr StringResource kStrings[] = {
    // German
    {IDS_INSTALLATION, DE, "Installation"},
    {IDS_SUMMARY_HEAD, DE, "\r\n\r\n"},
    {IDS_SUMMARY_RULE, DE, RULE},
    {IDS_SUMMARY_NEXT, DE, "Wenn Sie alle gewünschten Optionen ausgewählt haben, klicken Sie auf [Weiter]. \r\n"},
    {IDS_SUMMARY_BACK, DE, "Wenn Sie eine Auswahl ändern möchten, klicken Sie auf [Zurück].\r\n"},
    {IDS_NO_FOLDER, DE,
     "Der Ordner VstPlugins wurde nicht gefunden, oder \r\nin der Liste ist kein Ordner ausgewählt. \r\n"
     "Klicken Sie auf [OK], um die Installation zu beenden. \r\n"
     "Um zur Ordnerauswahl zurückzukehren, klicken Sie auf [Abbrechen]."},
    {IDS_SEARCHING, DE, "Der Ordner für VST-Plug-ins wird gesucht."},
    {IDS_CANCEL_CAPTION, DE, "Installation abbrechen"},
    {IDS_CANCEL_QUESTION, DE, "Möchten Sie die Installation wirklich abbrechen?"},
    // English
    {IDS_INSTALLATION, EN, "Installation"},
    {IDS_SUMMARY_HEAD, EN, "\r\n\r\n"},
    {IDS_SUMMARY_RULE, EN, RULE},
    {IDS_SUMMARY_NEXT, EN, "Once you've made all desired selections, click [Next]. \r\n"},
    {IDS_SUMMARY_BACK, EN, "If you want to change any selection, click [Back].\r\n"},
    {IDS_NO_FOLDER, EN,
     "The VstPlugins folder cannot be found or \r\nno folder in the list has been selected. \r\n"
     "Click [OK] to finish installation. \r\nTo go back to the folder selection display, click [Cancel]."},
    {IDS_SEARCHING, EN, "Now searching for the VST plug-ins folder."},
    {IDS_CANCEL_CAPTION, EN, "Canceling the installation"},
    {IDS_CANCEL_QUESTION, EN, "Are you sure you want to cancel the installation?"},
    // French
    {IDS_INSTALLATION, FR, "Installation"},
    {IDS_SUMMARY_HEAD, FR, "\r\n\r\n"},
    {IDS_SUMMARY_RULE, FR, RULE},
    {IDS_SUMMARY_NEXT, FR, "Une fois toutes vos sélections effectuées, cliquez sur [Suivant]. \r\n"},
    {IDS_SUMMARY_BACK, FR, "Pour modifier une sélection, cliquez sur [Précédent].\r\n"},
    {IDS_NO_FOLDER, FR,
     "Le dossier VstPlugins est introuvable ou \r\naucun dossier de la liste n'a été sélectionné. \r\n"
     "Cliquez sur [OK] pour terminer l'installation. \r\n"
     "Pour revenir à la sélection des dossiers, cliquez sur [Annuler]."},
    {IDS_SEARCHING, FR, "Recherche du dossier des plug-ins VST en cours."},
    {IDS_CANCEL_CAPTION, FR, "Annulation de l'installation"},
    {IDS_CANCEL_QUESTION, FR, "Voulez-vous vraiment annuler l'installation\u00a0?"},
    // Japanese
    {IDS_INSTALLATION, JA, "インストール"},
    {IDS_SUMMARY_HEAD, JA, "\r\n\r\n"},
    {IDS_SUMMARY_RULE, JA, RULE},
    {IDS_SUMMARY_NEXT, JA, "選択がすべて済んだら、[次へ] をクリックしてください。\r\n"},
    {IDS_SUMMARY_BACK, JA, "選択を変更する場合は、[戻る] をクリックしてください。\r\n"},
    {IDS_NO_FOLDER, JA,
     "VstPlugins フォルダーが見つからないか、\r\n一覧のフォルダーが選択されていません。\r\n"
     "[OK] をクリックするとインストールを終了します。\r\n"
     "フォルダーの選択画面に戻るには、[キャンセル] をクリックしてください。"},
    {IDS_SEARCHING, JA, "VST プラグイン フォルダーを検索しています。"},
    {IDS_CANCEL_CAPTION, JA, "インストールの中止"},
    {IDS_CANCEL_QUESTION, JA, "インストールを中止してもよろしいですか？"},
};

#undef RULE

} // namespace

const platform::ResourceModule kPortageModule{kModuleFileName, kDialogs, kStrings};

} // namespace portage
