/*
 * Checks the registry of named styles in Stili. Cell styles are read by name, either whole through
 * cella or one Qt item role at a time through ruolo, while control styles are put on a widget by
 * applica. The FLAT switch is static state shared by the whole process: tests set it directly or
 * by constructing a TMDPrincipale over an INI file, and the fixture clears it around each test so
 * that order does not matter.
 */
#include "core/Stili.h"
#include "core/TMDPrincipale.h"
#include <QApplication>
#include <QBrush>
#include <QFile>
#include <QLineEdit>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Compares field by field. A StileCella field left out here could change under FLAT without the
// tests below noticing, so a new field has to be added to this list.
bool uguali(const StileCella& a, const StileCella& b) {
    return a.sfondo == b.sfondo && a.testo == b.testo && a.sfondoSistema == b.sfondoSistema &&
           a.famigliaFont == b.famigliaFont && a.puntiFont == b.puntiFont && a.grassetto == b.grassetto &&
           a.corsivo == b.corsivo && a.sottolineato == b.sottolineato && a.senzaBordo == b.senzaBordo;
}

// A style without a background gives an invalid variant, which converts to a default brush whose
// colour is black. This helper therefore cannot tell a missing colour from black; tests for
// absence check isValid() on the variant instead.
QColor sfondo(const QString& nome) {
    return Stili::ruolo(nome, Qt::BackgroundRole).value<QBrush>().color();
}

QColor testo(const QString& nome) {
    return Stili::ruolo(nome, Qt::ForegroundRole).value<QBrush>().color();
}

// Every test leaves the styles as a data module without FLAT has them.
class StiliTest : public ::testing::Test {
protected:
    // Clearing the switch on both sides protects a test from what ran before it, and later suites
    // in the same process from what a test here leaves behind.
    void SetUp() override { Stili::impostaFlat(false); }
    void TearDown() override { Stili::impostaFlat(false); }
};

}  // namespace

TEST_F(StiliTest, OgniNomeUsatoDalleFinestreEDefinito) {
    // These lists are compared with the registry as whole sets further down, so adding, removing
    // or respelling a style fails the test until the list is changed as well.
    const QStringList celle = {
        "cxStyleNumeroRigaGriglia", "cxStyleColonnaReadOnly", "cxStyleRigaDisabilitata",
        "cxStyleChiavePrimariaRegistroPrincipale", "cxStyleChiavePrimariaRegistroSecondario",
        "cxStyleMovimentiMagazzinoNegativi", "cxStyleMovimentiMagazzinoPositivi",
        "cxStyleBandePianificazioneProduzione", "cxStyleRigaStandard", "cxStyleRigaPariStandard",
        "cxStyleRigaDispariStandard", "cxStyleDragOver", "cxStyleDistintaArticoliFigli", "cxStyleDistintaRoot",
        "cxStyleDistintaAttivita", "cxStyleControlliDaAbilitare", "cxStyleRigaConDiscordanza",
        "cxStyleRigaTotalmenteIngressata", "cxStyleRigaParzialmenteIngressata",
        "cxStyleRisorsaTecnologicaSelezionata", "cxStyleCommesseAperte", "cxStyleContentRisorsaTecnologica",
        "cxStyleContentRisorsaUmana", "cxStyleBorderRisorsaTecnologica", "cxStyleBorderRisorsaUmana",
        "cxStyleRigaAnnullata", "cxStyleRigaEvasa", "cxStyleRigaDaEvadere", "cxStyleRigaDaStampare",
        "cxStyleRigaDataScaduta", "cxStyleRigaWarning", "cxStyleDisponibilitaMagazzino", "cxStyleRigaSelezionata",
        "cxStyleRigaDefault", "cxStyleCampoChiave", "cxStyleMaster1", "cxStyleMaster2", "cxStyleMaster3",
        "cxStyleSelezionato", "cxStyleHiperLink", "cxStyleContentTempoOk", "cxStyleContentTempiNonOk",
        "cxStyleContentTempiNonOkArgento", "cxStyleBollaAllocata", "cxStyleColonnaStandard",
        "cxStyleFornitorePrincipale", "cxStyle1", "cxStyleColonnaEditabile", "cxStyleOrdinePresente",
        "cxStyleManutenzioneScaduta", "cxStyleinRitardo", "cxStyleRigaProposta", "cxStyle2", "cxStyle3",
        "cxstyleRigaDaConfermare", "cxStyleCasellaBianca", "cxStyleCasellaGialla", "cxStyleCasellaRossa",
        "cxStyleCasellaVerde", "cxStyleCasellaGrigia", "cxStyleRigaPrevisionale",
        "cxStyleRigaTipologiaLavorazioneChiusa", "cxStyleRigaTipologiaLavorazioneIniaziata",
        "cxStyleRigaTipologiaLavorazioneDefault", "cxStyleRigaSelezionataEdInOrdine", "cxStyleRigaEvasaEdInOrdine",
        "cxStyleColonnaReadOnlyNegativi", "cxStyleRigaDipendenteDaEvadere", "cxStyleRigaDipendenteEvasa",
        "cxStyleRigaDipendenteDataScaduta", "cxStyleMovimentoArticoloPadre"};
    const QStringList controlli = {
        "StileLabelStatiche", "StileLabelDinamiche", "StileControlli", "StileControlliReadOnly",
        "StileControlliDaAbilitare", "StileControlliDragOver", "StileControlliBlinked", "StileControlliHiperLink",
        "StileCheckBox", "StileCheckBoxReadOnly", "StilePulsanti"};
    // Checking the names one at a time first makes a failure say which one is missing, which the
    // set comparison shows less clearly.
    for (const QString& n : celle) EXPECT_TRUE(Stili::esisteCella(n)) << n.toStdString();
    for (const QString& n : controlli) EXPECT_TRUE(Stili::esisteControllo(n)) << n.toStdString();
    // The registry reports the names exactly as spelled, and nothing else.
    EXPECT_EQ(QSet<QString>(Stili::nomiCelle().begin(), Stili::nomiCelle().end()),
              QSet<QString>(celle.begin(), celle.end()));
    EXPECT_EQ(QSet<QString>(Stili::nomiControlli().begin(), Stili::nomiControlli().end()),
              QSet<QString>(controlli.begin(), controlli.end()));
}

TEST_F(StiliTest, ColoriEFontComeDescritti) {
    EXPECT_EQ(sfondo("cxStyleChiavePrimariaRegistroPrincipale"), QColor("#FF9A35"));
    EXPECT_EQ(sfondo("cxStyleChiavePrimariaRegistroSecondario"), QColor("#C0DCC0"));

    const QFont chiave = Stili::ruolo("cxStyleCampoChiave", Qt::FontRole).value<QFont>();
    EXPECT_EQ(chiave.family(), "Microsoft Sans Serif");
    EXPECT_EQ(chiave.pointSizeF(), 10);
    EXPECT_TRUE(chiave.bold());

    EXPECT_EQ(testo("cxStyleMovimentiMagazzinoNegativi"), QColor(Qt::red));
    EXPECT_TRUE(Stili::ruolo("cxStyleMovimentiMagazzinoNegativi", Qt::FontRole).value<QFont>().bold());
    // An invalid variant tells a Qt view to use its own background, so this style changes only the
    // text and leaves the row colour alone.
    EXPECT_FALSE(Stili::ruolo("cxStyleMovimentiMagazzinoNegativi", Qt::BackgroundRole).isValid());

    // Two colours, one style: background and text of the read-only negatives.
    EXPECT_EQ(sfondo("cxStyleColonnaReadOnlyNegativi"), QColor("#C0DCC0"));
    EXPECT_EQ(testo("cxStyleColonnaReadOnlyNegativi"), QColor("#FF0000"));

    // Ordinary styles: Tahoma 8 pt, nothing else.
    const QFont standard = Stili::ruolo("cxStyleRigaStandard", Qt::FontRole).value<QFont>();
    EXPECT_EQ(standard.family(), "Tahoma");
    EXPECT_EQ(standard.pointSizeF(), 8);
    EXPECT_FALSE(standard.bold());

    // The one name spelled with a lower-case "s" is found however it is written.
    EXPECT_EQ(testo("cxstyleRigaDaConfermare"), QColor("#FF8040"));
    EXPECT_EQ(testo("cxStyleRigaDaConfermare"), QColor("#FF8040"));
}

TEST_F(StiliTest, NomeSconosciutoDaUnoStileNeutro) {
    // An unknown name yields an empty style instead of an error, so a misspelt name shows up only
    // as missing formatting. The control lookup at the end must fall back to an equal style.
    const StileCella& s = Stili::cella("cxStyleCheNonEsiste");
    EXPECT_FALSE(Stili::esisteCella("cxStyleCheNonEsiste"));
    EXPECT_FALSE(s.coloreSfondo().has_value());
    EXPECT_FALSE(s.testo.has_value());
    EXPECT_FALSE(s.grassetto || s.corsivo || s.sottolineato);
    EXPECT_FALSE(Stili::ruolo("", Qt::BackgroundRole).isValid());
    EXPECT_FALSE(Stili::ruolo("", Qt::ForegroundRole).isValid());
    // The name is a known one here: ruolo has no answer for a role that is not about appearance.
    EXPECT_FALSE(Stili::ruolo("cxStyleRigaEvasa", Qt::DisplayRole).isValid());
    EXPECT_TRUE(uguali(Stili::controllo("StileInesistente"), s));
}

TEST_F(StiliTest, FlatCambiaSoloLeDueChiaviPrimarie) {
    // The hash stores copies. Holding references to the registry's styles instead could make the
    // comparison see the changed values on both sides.
    QHash<QString, StileCella> prima;
    for (const QString& n : Stili::nomiCelle()) prima.insert(n, Stili::cella(n));

    Stili::impostaFlat(true);
    EXPECT_TRUE(Stili::flat());
    QStringList cambiati;
    for (const QString& n : Stili::nomiCelle())
        if (!uguali(prima.value(n), Stili::cella(n))) cambiati << n;
    // Sorting keeps the check independent of the order in which the registry lists its names.
    cambiati.sort();
    EXPECT_EQ(cambiati, (QStringList{"cxStyleChiavePrimariaRegistroPrincipale",
                                     "cxStyleChiavePrimariaRegistroSecondario"}));
    EXPECT_EQ(sfondo("cxStyleChiavePrimariaRegistroPrincipale"), QColor(Qt::yellow));
    EXPECT_EQ(sfondo("cxStyleChiavePrimariaRegistroSecondario"), QColor("#C0C0C0"));

    Stili::impostaFlat(false);
    EXPECT_FALSE(Stili::flat());
    // Switching back must restore every style in full, which shows that turning FLAT on does not
    // overwrite the normal colours for good.
    for (const QString& n : Stili::nomiCelle()) EXPECT_TRUE(uguali(prima.value(n), Stili::cella(n))) << n.toStdString();
}

TEST_F(StiliTest, IlDataModuleApplicaFlatSoloSeLIniLoChiede) {
    QTemporaryDir dir;
    // Rewrites the INI file with the given style. Truncate removes the previous content, and the
    // QFile closes when the lambda returns, so the text is on disk before the data module reads
    // it.
    auto conStile = [&](const QByteArray& stile) {
        QFile f(dir.path() + "/Kanvatra.INI");
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[IMPOSTAZIONI]\nKanvatra Style=" + stile + "\n");
    };
    conStile("FLAT");
    { TMDPrincipale md(nullptr, dir.path()); }
    // The data module has already been destroyed at this point. The switch stays on because it
    // belongs to Stili and not to the object that set it.
    EXPECT_TRUE(Stili::flat());
    EXPECT_EQ(sfondo("cxStyleChiavePrimariaRegistroPrincipale"), QColor(Qt::yellow));

    // FLAT is still on from the first half, so this part shows that the constructor also turns it
    // off when the INI names another style, and does not merely turn it on.
    conStile("OFFICE11");
    { TMDPrincipale md(nullptr, dir.path()); }
    EXPECT_FALSE(Stili::flat());
    EXPECT_EQ(sfondo("cxStyleChiavePrimariaRegistroPrincipale"), QColor("#FF9A35"));
}

TEST_F(StiliTest, RighePariEDispariDelloSlate) {
    struct Caso { int riga; const char* atteso; };
    // Rows count from 0, so the first row takes the even colour: 0 and 2 give #9DB9C8, 1 and 7
    // give #CEDCE3. Naming Caso on the first element lets the compiler deduce the type of the
    // whole list.
    for (auto [riga, atteso] : {Caso{0, "#9DB9C8"}, {1, "#CEDCE3"}, {2, "#9DB9C8"}, {7, "#CEDCE3"}}) {
        EXPECT_EQ(Stili::ruolo(Stili::stileRiga(riga), Qt::BackgroundRole).value<QBrush>().color(), QColor(atteso))
            << riga;
    }
}

TEST_F(StiliTest, StileDiControlloSuUnCampo) {
    QLineEdit campo;
    // The normal colour is taken from the application's palette before any style is applied, so
    // the later comparison holds under whatever theme the tests run with.
    const QColor baseNormale = QApplication::palette(&campo).color(QPalette::Base);

    // A widget's palette reads from the group that matches its state, so while the field is
    // disabled the plain color() calls below look at the disabled colours.
    campo.setEnabled(false);
    Stili::applica(&campo, "StileControlliReadOnly");
    EXPECT_EQ(campo.palette().color(QPalette::Base), QColor("#C0DCC0"));
    EXPECT_EQ(campo.palette().color(QPalette::Text), QColor("#800000"));
    // Read-only fields are often disabled: they keep their colours.
    EXPECT_EQ(campo.palette().color(QPalette::Disabled, QPalette::Text), QColor("#800000"));
    EXPECT_TRUE(campo.font().bold());

    // A blink and back: nothing of the blink colours remains.
    campo.setEnabled(true);
    Stili::applica(&campo, "StileControlliBlinked");
    EXPECT_EQ(campo.palette().color(QPalette::Base), QColor(Qt::yellow));
    EXPECT_EQ(campo.palette().color(QPalette::Text), QColor(Qt::red));
    // StileControlli has to bring back the default base colour and a normal weight, after one
    // style that set bold and another that set yellow. This works only if applica replaces what
    // earlier styles left on the widget instead of adding to it.
    Stili::applica(&campo, "StileControlli");
    EXPECT_EQ(campo.palette().color(QPalette::Base), baseNormale);
    EXPECT_FALSE(campo.font().bold());
    EXPECT_TRUE(campo.hasFrame());

    // The frame is part of the style too: the field still had one under StileControlli, and the
    // label style takes it away.
    Stili::applica(&campo, "StileLabelDinamiche");
    EXPECT_FALSE(campo.hasFrame());
}
