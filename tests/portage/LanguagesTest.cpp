// The pages in German, English, French and Japanese: the texts shown and one whole setup run in each.
#include "PortageFixture.h"

#include "Resources.h"

#include <set>

namespace portage_test {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

std::string q(const std::string& s)
{
    return platform::quoteText(s);
}

// What one language must show. selectInstructionLines is the number of unaddressed static items on
// the select page: one, or two for Japanese.
struct LanguageTexts
{
    const char* name;
    LANGID language;
    const char* selectCaption;
    const char* infoCaption;
    const char* destinationCaption;
    const char* summaryNext;
    const char* summaryBack;
    const char* cancelCaption;
    const char* cancelQuestion;
    const char* installation;
    const char* noFolderStart;
    const char* messageTemplate;
    const char* searching;
    std::size_t selectInstructionLines;
};

// Texts are compared byte for byte. The French question keeps a no-break space before its question
// mark, and the summary sentences end in CR LF as the page writes them.
const LanguageTexts kLanguages[] = {
    {"German", LANG_GERMAN_GERMANY, "Zu installierende Software auswählen", "Information", "Zielordner festlegen",
     "Wenn Sie alle gewünschten Optionen ausgewählt haben, klicken Sie auf [Weiter]. \r\n",
     "Wenn Sie eine Auswahl ändern möchten, klicken Sie auf [Zurück].\r\n", "Installation abbrechen",
     "Möchten Sie die Installation wirklich abbrechen?", "Installation", "Der Ordner VstPlugins wurde nicht gefunden",
     "%s wird jetzt installiert.", "Der Ordner für VST-Plug-ins wird gesucht.", 1},
    {"English", LANG_ENGLISH_US, "Choose the Install Software", "Information", "Specify Destination Location",
     "Once you've made all desired selections, click [Next]. \r\n",
     "If you want to change any selection, click [Back].\r\n", "Canceling the installation",
     "Are you sure you want to cancel the installation?", "Installation", "The VstPlugins folder cannot be found",
     "Now installing %s.", "Now searching for the VST plug-ins folder.", 1},
    {"French", LANG_FRENCH_FRANCE, "Choix des logiciels à installer", "Informations", "Choix du dossier de destination",
     "Une fois toutes vos sélections effectuées, cliquez sur [Suivant]. \r\n",
     "Pour modifier une sélection, cliquez sur [Précédent].\r\n", "Annulation de l'installation",
     "Voulez-vous vraiment annuler l'installation\u00a0?", "Installation", "Le dossier VstPlugins est introuvable",
     "Installation de %s en cours.", "Recherche du dossier des plug-ins VST en cours.", 1},
    {"Japanese", LANG_JAPANESE_JAPAN, "インストールするソフトウェアの選択", "情報", "インストール先の指定",
     "選択がすべて済んだら、[次へ] をクリックしてください。\r\n",
     "選択を変更する場合は、[戻る] をクリックしてください。\r\n", "インストールの中止",
     "インストールを中止してもよろしいですか？", "インストール", "VstPlugins フォルダーが見つからないか",
     "%s をインストールしています。", "VST プラグイン フォルダーを検索しています。", 2},
};

// Makes gtest print a parameter by its language name instead of dumping every field.
void PrintTo(const LanguageTexts& t, std::ostream* os)
{
    *os << t.name;
}

class LanguageTest : public PortageTest, public ::testing::WithParamInterface<LanguageTexts>
{
};

// One run through all four pages in the chosen language: select, info with Cancel refused, the
// message window, then the folder page twice, first from a missing root and then from one with two
// hosts.
TEST_P(LanguageTest, AWholeSetupRunShowsTheLanguagesTexts)
{
    const auto& t = GetParam();
    desktop().setLanguage(t.language);
    makeFolder("C:\\Program Files\\Host A\\VstPlugins");
    makeFolder("C:\\Program Files\\Host B\\VstPlugins");

    ui().click(1);
    // Bits 0 tick every product box, so OK returns all four product bits, 0xF0.
    EXPECT_EQ(portage().DoModalSelect(background, 0), 0xF0);
    EXPECT_THAT(transcript(), Contains(HasSubstr("show dialog 7000 " + q(t.selectCaption))));
    EXPECT_THAT(transcript(),
                Contains("create dialog 7000 owner window \"Setup\" language " + std::to_string(t.language)));
    EXPECT_EQ(linesStartingWith("  item -1 static").size(), t.selectInstructionLines);

    ui().click(9);
    ui().answerMessageBox(IDCANCEL);
    ui().click(1);
    EXPECT_EQ(portage().DoModalInfo(background, 0x50), 1);
    EXPECT_THAT(transcript(), Contains(HasSubstr("show dialog 7001 " + q(t.infoCaption))));
    // The 0x50 summary: two blank lines, Larkspur and Quillon in bit order, the 67-dash rule, then
    // the Next and Back sentences.
    const std::string summary =
        "\r\n\r\nLarkspur\r\nQuillon\r\n\r\n" + std::string(67, '-') + "\r\n" + t.summaryNext + t.summaryBack;
    EXPECT_THAT(transcript(), Contains("text item 1000 of dialog 7001 = " + q(summary)));
    EXPECT_THAT(transcript(), Contains("messagebox owner dialog 7001 caption " + q(t.cancelCaption) + " text " +
                                       q(t.cancelQuestion) + " [OK Cancel] warning"));

    // A null text leaves control 1003 with the language's template sentence.
    const HWND message = portage().ShowMessageDialog(background, nullptr);
    char text[256];
    GetDlgItemTextA(message, 1003, text, sizeof text);
    EXPECT_STREQ(text, t.messageTemplate);
    EXPECT_TRUE(portage().CloseMessageDialog(message));

    ui().click(1);
    ui().answerMessageBox(IDCANCEL);
    ui().click(12);
    // C:\Empty does not exist, so the no-folder box appears. Its Cancel returns to the list, and
    // Back then ends the page with 12.
    EXPECT_EQ(send("C:\\Empty\\"), 12);
    EXPECT_THAT(transcript(), Contains(HasSubstr("messagebox owner dialog 7002 caption " + q(t.installation) +
                                                 " text \"" + t.noFolderStart)));
    EXPECT_THAT(transcript(), Contains("  item 1005 static " + q(t.searching)));

    ui().click(1);
    EXPECT_EQ(send("C:\\Program Files\\"), 1);
    EXPECT_THAT(transcript(), Contains(HasSubstr("show dialog 7002 " + q(t.destinationCaption))));
    EXPECT_EQ(pathValue(1), "C:\\Program Files\\Host A\\VstPlugins");
    EXPECT_EQ(pathValue(2), "C:\\Program Files\\Host B\\VstPlugins");
    EXPECT_THAT(errors(), IsEmpty());
}

// Test names take the language name, so the suite reads
// Portage/LanguageTest.AWholeSetupRunShowsTheLanguagesTexts/German and so on.
INSTANTIATE_TEST_SUITE_P(Portage, LanguageTest, ::testing::ValuesIn(kLanguages),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(PortageTest, AnUnknownLanguageFallsBackToEnglish)
{
    // A language id with no translation in the module.
    desktop().setLanguage(1043);
    ui().click(1);
    portage().DoModalSelect(background, 0x10);
    EXPECT_THAT(transcript(), Contains(HasSubstr("show dialog 7000 \"Choose the Install Software\"")));
}

// Every translation has the same dialogs with the same addressed controls and the same strings as English.
TEST_F(PortageTest, EveryLanguageHasTheSameDialogsControlsAndStrings)
{
    const auto* module = desktop().resources().module(desktop().resources().find("Portage.dll"));
    ASSERT_NE(module, nullptr);
    using Signature = std::set<std::pair<int, int>>; // dialog id, control id
    std::map<LANGID, Signature> controls;
    std::map<LANGID, std::set<UINT>> strings;
    for (const auto& d : module->dialogs) {
        // The pair with control 0 records the dialog itself, so a dialog without addressed
        // controls still counts.
        controls[d.language].insert({d.id, 0});
        for (const auto& item : d.dialog->items)
            if (item.id != -1)
                controls[d.language].insert({d.id, item.id});
    }
    for (const auto& s : module->strings)
        strings[s.language].insert(s.id);
    // One entry per language: German, English, French and Japanese.
    ASSERT_EQ(controls.size(), 4u);
    for (LANGID language : {LANG_GERMAN_GERMANY, LANG_FRENCH_FRANCE, LANG_JAPANESE_JAPAN}) {
        EXPECT_EQ(controls[language], controls[LANG_ENGLISH_US]) << language;
        EXPECT_EQ(strings[language], strings[LANG_ENGLISH_US]) << language;
    }
    // The English string ids are pinned too, so a string dropped from every language is caught.
    EXPECT_EQ(strings[LANG_ENGLISH_US], (std::set<UINT>{2, 3, 4, 6, 7, 8, 9, 10, 11}));
}

} // namespace
} // namespace portage_test
