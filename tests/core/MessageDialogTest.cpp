/*
 * Exercises message dialogs along two paths. With queued answers switched off, MessaggioDlg opens
 * a real window, which conFinestra passes to a callback that reads its layout and presses its
 * buttons; other window tests build TMessage_Frm directly and call Prepara without showing it.
 * With answers switched on, the shared risposte() object records the request and supplies the
 * result. Because that object outlives a single test, the two fixtures set its switch and empty it
 * before the body runs. The last group feeds plain strings to the text functions behind window
 * height, width and error messages.
 */
#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/forms/TMessage_Frm.h"
#include "db/Errors.h"
#include "support/FinestraModale.h"
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

using namespace KvaMessageDialog;

namespace {

// Creates the application on first use and hands back the same one afterwards. If the process
// already holds a QCoreApplication that is no QApplication, the cast gives null, which the
// fixtures catch with ASSERT_NE.
QApplication* app() {
    if (!QCoreApplication::instance()) {
        // QApplication keeps references to argc and argv for its whole life, so they are static;
        // locals would dangle once this function returns.
        static int argc = 1;
        static char nome[] = "test_core";
        static char* argv[] = {nome, nullptr};
        new QApplication(argc, argv);
    }
    return qobject_cast<QApplication*>(QCoreApplication::instance());
}

// Captions keep their mnemonic ampersand and follow the order of Pulsanti(), so comparing the list
// checks both wording and left-to-right order.
QStringList didascalie(const TMessage_Frm& f) {
    QStringList testi;
    for (auto* p : f.Pulsanti())
        testi << p->text();
    return testi;
}

// Shows a message for real and hands its window to `azione`, which must close it.
int conFinestra(const std::function<int()>& mostra, const std::function<void(TMessage_Frm*)>& azione) {
    // -1 matches none of the dialog results tested here (0, 1, 2, 6, 7, 9, 10), so a `mostra` that
    // never returned a value cannot pass for an answer.
    int esito = -1;
    conFinestraModale<TMessage_Frm>([&] { esito = mostra(); }, azione);
    return esito;
}

// Sends the key to the child that holds the focus inside the window, or to the window itself when
// none does, the way a real key press would arrive.
void premi(TMessage_Frm* f, Qt::Key tasto) {
    QWidget* destinatario = f->focusWidget() ? f->focusWidget() : f;
    QTest::keyClick(destinatario, tasto);
}

// Fixture for real windows: answers are switched off so that MessaggioDlg opens one, and leftovers
// of earlier tests are dropped.
class FinestraMessaggio : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(app(), nullptr);
        risposte().attiva(false);
        risposte().azzera();
    }
};

// Fixture for dialogs answered from the queue. Requests start from an empty list, so tests can
// count them and index from 0.
class MessaggioConRisposte : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(app(), nullptr);
        risposte().azzera();
        risposte().attiva(true);
    }
    // Switching off comes with the cleanup because the flag survives azzera(); left on, it would
    // keep later tests from opening real windows.
    void TearDown() override {
        risposte().attiva(false);
        risposte().azzera();
    }
};

}  // namespace

TEST_F(FinestraMessaggio, ConfermaSiNoCentratiSiPredefinitoInvioDaSei) {
    const int esito = conFinestra([] { return MessaggioDlg("Salvare le modifiche?", TipoConferma, Si | No); },
                                  [](TMessage_Frm* f) {
        EXPECT_EQ(f->windowTitle(), "Conferma");
        ASSERT_EQ(didascalie(*f), QStringList({"&Si", "&No"}));
        auto* si = f->Pulsanti()[0];
        auto* no = f->Pulsanti()[1];
        // Two buttons of 75 and a gap of 10 make a row of 160. In a window 360 wide the first
        // button then starts at 180 - 80 = 100 and the second at 185.
        const int riga = 75 * 2 + 10;
        EXPECT_EQ(si->x(), f->width() / 2 - riga / 2);
        // 85 is one button width plus the gap.
        EXPECT_EQ(no->x(), si->x() + 85);
        EXPECT_EQ(si->width(), 75);
        EXPECT_EQ(si->y(), f->height() - 75);
        EXPECT_EQ(no->y(), si->y());
        EXPECT_TRUE(si->isDefault());
        EXPECT_FALSE(no->isDefault());
        EXPECT_FALSE(f->myImage->pixmap().isNull());
        premi(f, Qt::Key_Escape);        // no button answers Esc
        EXPECT_TRUE(f->isVisible());
        // Return reaches the default button, so the dialog ends with EsitoSi although nothing was
        // clicked.
        premi(f, Qt::Key_Return);
    });
    EXPECT_EQ(esito, EsitoSi);
}

// Closing from the title bar gives EsitoAnnulla even when Annulla is not among the buttons, so a
// caller has to expect that result from any set.
TEST_F(FinestraMessaggio, IlPulsanteDiChiusuraDaDue) {
    EXPECT_EQ(conFinestra([] { return MessaggioDlg("Salvare le modifiche?", TipoConferma, Si | No); },
                          [](TMessage_Frm* f) { f->close(); }),
              EsitoAnnulla);
    // Without buttons only the close box closes the window.
    EXPECT_EQ(conFinestra([] { return MessaggioDlg("Attendere", TipoInformazione, 0); },
                          [](TMessage_Frm* f) {
        EXPECT_TRUE(f->Pulsanti().isEmpty());
        f->close();
    }),
              EsitoAnnulla);
}

TEST_F(FinestraMessaggio, GuidaNonChiudeLaFinestra) {
    const int esito = conFinestra([] { return MessaggioDlg("Operazione completata", TipoInformazione, Ok | Guida); },
                                  [](TMessage_Frm* f) {
        ASSERT_EQ(didascalie(*f), QStringList({"&Ok", "&Guida"}));
        // The help button is clicked first and the window has to survive it; the Ok click
        // afterwards both ends the modal loop and supplies the result.
        f->Pulsanti()[1]->click();
        EXPECT_TRUE(f->isVisible());
        f->Pulsanti()[0]->click();
    });
    EXPECT_EQ(esito, EsitoOk);
}

TEST_F(FinestraMessaggio, AltezzaDalleRigheLarghezzaMinima) {
    struct Caso { const char* testo; int altezza; };
    // The height is 8 per counted line plus 125, with a floor of 150. "Breve" counts 2, giving
    // 141, which is raised to 150; seven lines count 8, giving 64 + 125 = 189. A \r\n pair is one
    // break, so the third case matches the first.
    for (auto [testo, altezza] : {Caso{"uno\rdue\rtre", 157},   // 4 x 8 pt + 125
                                  {"Breve", 150},
                                  {"uno\r\ndue\r\ntre", 157},
                                  {"a\rb\rc\rd\re\rf\rg", 189}}) {
        TMessage_Frm f;
        f.Prepara(testo, "Informazione", TipoInformazione, Ok, false, QString());
        EXPECT_EQ(f.height(), altezza) << testo;
        EXPECT_EQ(f.width(), 360) << testo;
        EXPECT_EQ(f.dpMessaggioErrore->height(), altezza) << testo;
        // The button row hangs 75 above the bottom edge whatever the height, so it moves down as
        // the text grows.
        EXPECT_EQ(f.Pulsanti()[0]->y(), altezza - 75) << testo;
    }
}

TEST_F(FinestraMessaggio, UnaRigaLungaAllargaLaFinestraQuantoBasta) {
    // The long line sits between two short ones, so a width taken from the first or the last line
    // would fail the checks below.
    const QString lunga = QString("Impossibile cancellare l'articolo perche' compare in una distinta base").repeated(2);
    TMessage_Frm f;
    f.Prepara("Breve\r" + lunga + "\rBreve", "Attenzione", TipoAttenzione, Ok, false, QString());
    EXPECT_GT(f.width(), 360);
    // Measured with the label's own font metrics, because the bold text checked below is wider
    // than the same text in a regular face.
    EXPECT_GE(f.msg->width(), f.msg->fontMetrics().horizontalAdvance(lunga));
    EXPECT_LE(f.msg->x() + f.msg->width(), f.width());
    EXPECT_TRUE(f.msg->font().bold());
}

// The set is a bit mask. Captions come out in a fixed order, bits 128 and 256 lie outside the
// seven known ones (127) and add nothing, and the default is Si or Ok; No with Annulla has no
// default at all.
TEST_F(FinestraMessaggio, InsiemiDiPulsanti) {
    struct Caso { int pulsanti; QStringList attese; const char* predefinito; };
    for (const auto& c : {Caso{Si | No | Annulla, {"&Si", "&No", "&Annulla"}, "&Si"},
                          Caso{Ok | Annulla, {"&Ok", "&Annulla"}, "&Ok"},
                          Caso{No | Annulla, {"&No", "&Annulla"}, ""},
                          Caso{Ok | 128 | 256, {"&Ok"}, "&Ok"},
                          Caso{127, {"&Si", "&No", "&Ok", "&Annulla", "&Si a Tutti", "&No a Tutti", "&Guida"}, "&Si"}}) {
        // With all seven buttons the row takes 7 * 75 + 6 * 10 = 585, more than the minimum width
        // of 360, so the window has to widen for the buttons and not just for the text.
        TMessage_Frm f;
        f.Prepara("Testo", "Conferma", TipoConferma, c.pulsanti, false, QString());
        EXPECT_EQ(didascalie(f), c.attese) << c.pulsanti;
        QString predefinito;
        for (auto* p : f.Pulsanti())
            if (p->isDefault())
                predefinito = p->text();
        EXPECT_EQ(predefinito, c.predefinito) << c.pulsanti;
        // Every button lies inside the window, the row centred.
        const auto& p = f.Pulsanti();
        EXPECT_GE(p.first()->x(), 0) << c.pulsanti;
        EXPECT_LE(p.last()->x() + p.last()->width(), f.width()) << c.pulsanti;
        // Left and right margins may differ by one pixel, since halving an odd remainder drops the
        // half.
        EXPECT_LE(std::abs(p.first()->x() - (f.width() - p.last()->x() - p.last()->width())), 1) << c.pulsanti;
    }
}

TEST_F(FinestraMessaggio, DettaglioSiApreESiChiude) {
    TMessage_Frm f;
    f.Prepara("Errore Non Codificato", "Errore di Database", TipoErrore, Ok, true, "ERROR:  testo completo");
    // The form is never shown here, so isVisible() would be false for all its children; isHidden()
    // tells whether the widget itself was hidden.
    EXPECT_FALSE(f.btnDettaglio->isHidden());
    EXPECT_TRUE(f.dpDettaglio->isHidden());
    EXPECT_EQ(f.btnDettaglio->text(), "Dettaglio");
    EXPECT_EQ(f.btnDettaglio->x() + f.btnDettaglio->width() <= f.width(), true);
    EXPECT_EQ(f.editDettaglio->toPlainText(), "ERROR:  testo completo");
    EXPECT_TRUE(f.editDettaglio->isReadOnly());

    f.btnDettaglio->click();
    EXPECT_EQ(f.height(), 296);
    EXPECT_FALSE(f.dpDettaglio->isHidden());
    EXPECT_EQ(f.dpDettaglio->title(), "Dettaglio Errore");
    EXPECT_EQ(f.btnDettaglio->text(), "Nascondi");
    EXPECT_EQ(f.dpMessaggioErrore->height(), 150);   // the message panel keeps its size
    EXPECT_GE(f.dpDettaglio->y(), 150);

    f.btnDettaglio->click();
    // Closing the detail leaves 144, not the 150 that a one-line message opens with. Code that
    // compares heights before and after a toggle must allow for this.
    EXPECT_EQ(f.height(), 144);
    EXPECT_TRUE(f.dpDettaglio->isHidden());
    EXPECT_EQ(f.btnDettaglio->text(), "Dettaglio");

    TMessage_Frm senza;
    senza.Prepara("Testo", "Errore", TipoErrore, Ok, false, QString());
    EXPECT_TRUE(senza.btnDettaglio->isHidden());
}

TEST_F(FinestraMessaggio, DettaglioDiUnMessaggioAltoNonNascondeIPulsanti) {
    TMessage_Frm f;
    // Ten lines count 11, so the window opens at 11 * 8 + 125 = 213 with its buttons at 138.
    // Shrinking to the 144 of a one-line message would cut them off, hence the toggle there and
    // back.
    f.Prepara("1\r2\r3\r4\r5\r6\r7\r8\r9\r10", "Errore", TipoErrore, Ok, true, "dettaglio");
    const int altezza = f.height();
    ASSERT_GT(altezza, 150);
    f.btnDettaglio->click();
    f.btnDettaglio->click();
    const auto* ok = f.Pulsanti()[0];
    EXPECT_LE(ok->y() + ok->height(), f.height());
}

// Type 7 is outside the known range 0 to 3: it yields an empty title and no icon, but the window
// is still prepared.
TEST_F(FinestraMessaggio, TipoSconosciutoSenzaTitoloNeIcona) {
    TMessage_Frm f;
    f.Prepara("Testo", TitoloTipo(7), 7, Ok, false, QString());
    EXPECT_EQ(f.windowTitle(), "");
    EXPECT_TRUE(f.myImage->pixmap().isNull());
    for (int tipo : {0, 1, 2, 3}) {
        TMessage_Frm g;
        g.Prepara("Testo", TitoloTipo(tipo), tipo, Ok, false, QString());
        EXPECT_FALSE(g.myImage->pixmap().isNull()) << tipo;
    }
}

TEST_F(FinestraMessaggio, LeInterruzioniDiRigaSonoMostrate) {
    TMessage_Frm f;
    f.Prepara("uno\rdue\r\ntre\nquattro", "Informazione", TipoInformazione, Ok, false, QString());
    // The three kinds of break all become \n in the label. A \r\n turned into two breaks would put
    // an empty string between "due" and "tre".
    EXPECT_EQ(f.msg->text().split('\n'), QStringList({"uno", "due", "tre", "quattro"}));
    TMessage_Frm g;
    g.Prepara("<b>non html</b>", "Informazione", TipoInformazione, Ok, false, QString());
    // Plain text format makes tags in a message appear literally; with automatic detection the
    // label would render them as markup.
    EXPECT_EQ(g.msg->textFormat(), Qt::PlainText);
}

TEST_F(MessaggioConRisposte, RegistraLaRichiestaERestituisceLeRisposte) {
    // Answers leave the queue in the order they were pushed: the first dialog gets Annulla, the
    // second No.
    risposte().push(Annulla);
    risposte().push(No);
    EXPECT_EQ(MessaggioDlg("Salvare?", TipoConferma, Si | No | Annulla), EsitoAnnulla);
    EXPECT_EQ(MessaggioDlg("Ancora?", TipoConferma, Si | No | Annulla), EsitoNo);
    EXPECT_EQ(risposte().inAttesa(), 0);

    ASSERT_EQ(risposte().richieste().size(), 2);
    const RichiestaDialogo& r = risposte().richieste()[0];
    EXPECT_EQ(r.genere, "messaggio");
    EXPECT_EQ(r.titolo, "Conferma");
    EXPECT_EQ(r.testo, "Salvare?");
    EXPECT_EQ(r.pulsanti, Si | No | Annulla);
    EXPECT_EQ(r.tipo, TipoConferma);
    EXPECT_FALSE(r.mostraDettaglio);
    EXPECT_EQ(risposte().richieste()[1].testo, "Ancora?");
}

// With nothing queued, the dialog behaves as if its default button had been pressed. Sets without
// a default, such as No with Annulla or no buttons, give EsitoAnnulla, as the close box does.
TEST_F(MessaggioConRisposte, SenzaRispostaRispondeIlPulsantePredefinito) {
    struct Caso { int pulsanti; int esito; };
    for (auto [pulsanti, esito] : {Caso{Si | No, EsitoSi}, {Ok | Annulla, EsitoOk}, {Ok, EsitoOk},
                                   {No | Annulla, EsitoAnnulla}, {0, EsitoAnnulla}}) {
        EXPECT_EQ(MessaggioDlg("Testo", TipoConferma, pulsanti), esito) << pulsanti;
    }
    // A dialog that had no queued answer is still recorded, so tests can check what was asked
    // without preparing a reply.
    EXPECT_EQ(risposte().richieste().size(), 5);
}

TEST_F(MessaggioConRisposte, TuttiIPulsantiELaChiusura) {
    struct Caso { int pulsante; int esito; };
    // The queue holds button bits, while the dialog returns result codes, and the two numberings
    // differ. All seven buttons are offered (127) so that each answer is admissible.
    for (auto [pulsante, esito] : {Caso{Si, 6}, {No, 7}, {Ok, 1}, {Annulla, 2},
                                   {SiATutti, 10}, {NoATutti, 9}, {Guida, 0}}) {
        risposte().push(pulsante);
        EXPECT_EQ(MessaggioDlg("Testo", TipoConferma, 127), esito) << pulsante;
    }
    risposte().push(QVariant());   // the close box
    EXPECT_EQ(MessaggioDlg("Testo", TipoConferma, Si | No), EsitoAnnulla);
}

// An answer must be one of the buttons on offer and must be a button number. Annulla with Si and
// No on offer, or the caption as a string, throws instead of falling back to the default.
TEST_F(MessaggioConRisposte, UnaRispostaCheNonEUnPulsanteMostratoEUnErroreDelTest) {
    risposte().push(Annulla);
    EXPECT_THROW(MessaggioDlg("Testo", TipoConferma, Si | No), std::invalid_argument);
    risposte().push(QString("Si"));
    EXPECT_THROW(MessaggioDlg("Testo", TipoConferma, Si | No), std::invalid_argument);
}

TEST(RisposteDialoghi, SpentoNonRispondeENonRegistra) {
    RisposteDialoghi r;
    // push works while the object is off, and the answer waits: the call made while off leaves it
    // alone, the first call after switching on returns 1, and the next, with the queue empty,
    // returns the default 4.
    r.push(1);
    RichiestaDialogo richiesta;
    richiesta.genere = "messaggio";
    EXPECT_FALSE(r.rispondi(richiesta, 4).has_value());
    EXPECT_TRUE(r.richieste().isEmpty());
    r.attiva(true);
    EXPECT_EQ(r.rispondi(richiesta, 4), QVariant(1));
    EXPECT_EQ(r.rispondi(richiesta, 4), QVariant(4));
    EXPECT_EQ(r.richieste().size(), 2);
    r.azzera();
    EXPECT_TRUE(r.richieste().isEmpty());
    // Emptying does not touch the switch, which is why the fixtures set the two separately.
    EXPECT_TRUE(r.attiva());
}

// Exceptions other than database errors are shown word for word under the system title, without a
// detail button. The "Errore:" prefix stays, since the text is not passed through the server
// message extraction.
TEST_F(MessaggioConRisposte, MostraErroreDBDiUnErroreNonDelDatabase) {
    MostraErroreDB(std::runtime_error("Accesso non valido"));
    MostraErroreDB(EKvaValidation("Errore: Quantità non valida"));
    ASSERT_EQ(risposte().richieste().size(), 2);
    for (const auto& r : risposte().richieste()) {
        EXPECT_EQ(r.titolo, "Errore di Sistema");
        EXPECT_EQ(r.tipo, TipoErrore);
        EXPECT_EQ(r.pulsanti, Ok);
        EXPECT_FALSE(r.mostraDettaglio);
    }
    EXPECT_EQ(risposte().richieste()[0].testo, "Accesso non valido");
    EXPECT_EQ(risposte().richieste()[1].testo, "Errore: Quantità non valida");
}

// The text starts after ERROR: or ERRORE:, wherever the marker stands, without the two spaces that
// follow it, and stops before CONTEXT: or CONTESTO:. DETAIL lines and the final newline are kept.
// Matching is case-sensitive; without a marker the function returns false and hands back the whole
// message.
TEST(MessaggioTesti, EstraiTestoErrore) {
    struct Caso { const char* messaggio; bool trovato; const char* testo; };
    for (auto [messaggio, trovato, testo] : {
             Caso{"ERROR:  valore troppo lungo\nCONTEXT:  funzione f() riga 3\n", true, "valore troppo lungo\n"},
             {"ERRORE:  quantita' negativa\nCONTESTO:  funzione PL/pgSQL", true, "quantita' negativa\n"},
             {"ERROR:  duplicate key value\nDETAIL:  Key (id)=(1) already exists.\n", true,
              "duplicate key value\nDETAIL:  Key (id)=(1) already exists.\n"},
             {"prefisso ERROR:  testo CONTESTO: x", true, "testo "},
             {"ERROR:", true, ""},
             {"connessione persa", false, "connessione persa"},
             {"error:  minuscolo", false, "error:  minuscolo"}}) {
        // Seeded with other text to prove that the output is replaced in all cases, the empty
        // result of a bare "ERROR:" included.
        QString estratto = "da sovrascrivere";
        EXPECT_EQ(EstraiTestoErrore(messaggio, estratto), trovato) << messaggio;
        EXPECT_EQ(estratto, testo) << messaggio;
    }
}

// A message without a break leaves the output as it was, so "precedente" survives. A message that
// starts with a break does overwrite it, turning "x" into an empty string.
TEST(MessaggioTesti, PrimaRigaFinoAllaPrimaInterruzione) {
    struct Caso { const char* messaggio; const char* prima; const char* attesa; };
    for (auto [messaggio, prima, attesa] : {Caso{"uno\rdue", "", "uno"},
                                            {"ERROR:  uno\nDETAIL:  due\n", "", "ERROR:  uno"},
                                            {"uno\r\ndue", "", "uno"},
                                            {"\nuno", "x", ""},
                                            {"una riga sola", "", ""},
                                            {"una riga sola", "precedente", "precedente"}}) {
        QString riga = prima;
        PrimaRiga(messaggio, riga);
        EXPECT_EQ(riga, attesa) << messaggio;
    }
}

// The count is the number of breaks plus 2, not the number of lines: "a\rb\rc" has two breaks and
// gives 4, and the empty text gives 2. The window height is built on this figure.
TEST(MessaggioTesti, ContaRighe) {
    struct Caso { const char* testo; int righe; };
    for (auto [testo, righe] : {Caso{"", 2}, {"una", 2}, {"a\rb\rc", 4}, {"a\r\nb", 3}, {"a\nb\n", 4}}) {
        EXPECT_EQ(ContaRighe(testo), righe) << testo;
    }
}

// On equal length the earlier line wins, so "ab" is chosen over "cd". Break characters do not add
// to the length.
TEST(MessaggioTesti, RigaPiuLungaLaPrimaDellePiuLunghe) {
    struct Caso { const char* testo; const char* riga; };
    for (auto [testo, riga] : {Caso{"ab\rcd\re", "ab"}, {"a\rbcd\r\nef", "bcd"}, {"uno\ntre!", "tre!"},
                               {"", ""}, {"sola", "sola"}}) {
        EXPECT_EQ(RigaPiuLunga(testo), riga) << testo;
    }
}
