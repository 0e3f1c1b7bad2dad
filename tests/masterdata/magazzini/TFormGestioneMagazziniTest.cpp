/*
 * Tests warehouse management at two levels: the functions of the magazzini namespace run directly
 * against a database, then the TFormGestioneMagazzini window driven by keys, clicks and actions.
 * MagazziniTest fills the tables whose movements give the stock figures expected throughout, and
 * FinestraMagazziniTest builds on it to open the window through the window registry. Dialogs go
 * through risposte(): a test pushes its answers before the action that asks, then reads back the
 * recorded requests. Whatever a test registers, removes or inserts for the window has to be in
 * place before apri().
 */
#include "core/Dialoghi.h"
#include "core/KvaEditData.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/RegistroSpalla.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "db/Errors.h"
#include "masterdata/magazzini/Magazzini.h"
#include "masterdata/RegistrazioniAnagrafiche.h"
#include "masterdata/magazzini/TFormGestioneMagazzini.h"
#include "support/DbTest.h"
#include "support/TestoPdf.h"
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

namespace Dlg = KvaMessageDialog;

namespace {

// Two ordinary warehouses beside the system ones (AI00 awaits inspection):
// A1 (owner F'01, class MP, category CAT1) with standard costs for revision
// 0, A3 costed only as "no revision" (-1), A2 (class PR) without costs, and
// a service S1 that has no stock. M1 holds two lots of A1, a phase of A1, A2
// with a lot that nets to zero and one without lot, A3; M2 holds a little of
// everything.
class MagazziniTest : public DbTest {
protected:
    // The base set-up runs first because db() is used straight after it. The inserts go from
    // referenced rows to referring ones: warehouses, owner and categories, then articles, then
    // costs, lots and movements. The stock figures used below come from here: in M1, lot 1 of A1
    // is 10 - 3 = 7, lot 2 is 5 and phase 10 is 7. The movements at 23:59:59 on 14 March and 00:00
    // on 15 March sit on either side of a day boundary for the date filter.
    void SetUp() override {
        DbTest::SetUp();
        db().execScript(
            "INSERT INTO magazzini (codice_magazzino, nome_magazzino) VALUES ('M1', 'Magazzino uno'),"
            "  ('M2', 'Magazzino due');"
            "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, fornitore) VALUES"
            "  ('F''01', 'D''Amico Srl', true);"
            "INSERT INTO categorie_merceologiche (codice_categoria_articolo, nome_categoria_articolo) VALUES"
            "  ('CAT1', 'Viteria'), ('CAT2', 'Lamiere');"
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo,"
            "  codice_categoria_articolo, proprietario_articolo, bene_materiale) VALUES"
            "  ('A1', 'Vite M6', 'MP', 'CAT1', 'F''01', true), ('A2', 'Telaio', 'PR', 'CAT2', NULL, true),"
            "  ('A3', 'Dado M6', 'MP', NULL, NULL, true), ('S1', 'Collaudo', 'MP', NULL, NULL, false);"
            "INSERT INTO costi_x_articolo (codice_articolo, revisione_articolo, costo_standard_mp,"
            "  costo_standard_oh_fisso, costo_ultimo_mp) VALUES ('A1', 0, 1, 0.5, 2), ('A3', -1, 2, NULL, NULL);"
            "INSERT INTO lotti_materiale (id_lotto_materiale, codice_articolo) VALUES (1, 'A1'), (2, 'A1'), (3, 'A2');"
            "INSERT INTO movimenti_magazzino (codice_articolo, revisione_articolo, data_e_ora, codice_magazzino,"
            "  quantita_movimento, id_lotto_materiale, fase) VALUES"
            "  ('A1', 0, '2024-03-10 10:00', 'M1', 10, 1, NULL),"
            "  ('A1', 0, '2024-03-14 23:59:59', 'M1', -3, 1, NULL),"
            "  ('A1', 0, '2024-03-15 00:00', 'M1', 5, 2, NULL),"
            "  ('A1', 0, '2024-03-12 09:00', 'M1', 7, NULL, 10),"
            "  ('A2', NULL, '2024-03-01 09:00', 'M1', 4, NULL, NULL),"
            "  ('A2', NULL, '2024-03-01 09:00', 'M1', 2, 3, NULL),"
            "  ('A2', NULL, '2024-03-02 09:00', 'M1', -2, 3, NULL),"
            "  ('A3', NULL, '2024-03-01 09:00', 'M1', 3, NULL, NULL),"
            "  ('S1', NULL, '2024-03-01 09:00', 'M1', 1, NULL, NULL),"
            "  ('A1', 0, '2024-03-01 09:00', 'M2', 100, 1, NULL);");
    }
    // Clears the window registry so that windows and services registered by one test do not reach
    // the next, then lets the base class close down.
    void TearDown() override {
        registroFinestre().azzera();
        DbTest::TearDown();
    }

    // "article/lot=stock" per row, in the list's order.
    static std::string righe(const RowSet& rs) {
        // A null lot leaves nothing after the slash, and the phase is added only when it is not
        // null. Lot 1 with 7 pieces reads "A1/1=7", a row without lot "A2/=4", and phase 10
        // without lot "A1/@10=7". Since the order is kept, a comparison also checks the sorting.
        QStringList r;
        for (int i = 0; i < rs.rowCount(); ++i) {
            QString riga = rs.at(i, "codice_articolo").asString() + "/" + rs.at(i, "id_lotto_materiale").asString();
            if (!rs.value(i, "fase").isNull()) riga += "@" + rs.at(i, "fase").asString();
            r << riga + "=" + rs.at(i, "giacenza").asDecimal().toString();
        }
        return r.join(';').toStdString();
    }
    // Runs the query and flattens the result in one step, so a whole stock list can be compared
    // with a single string.
    std::string giacenza(const magazzini::FiltriGiacenza& f) { return righe(magazzini::leggiGiacenza(db(), f)); }
    // Only the warehouse is set; the remaining options keep the defaults of FiltriGiacenza, which
    // by the first case below mean split by lot, no phases and no zero rows.
    static magazzini::FiltriGiacenza filtri(const QString& magazzino = "M1") {
        magazzini::FiltriGiacenza f;
        f.magazzino = magazzino;
        return f;
    }
    bool esiste(const QString& codice) {
        return db().scalar<int>("SELECT count(*) FROM magazzini WHERE codice_magazzino = :c", {{"c", codice}}) == 1;
    }
};

// ---- the rules ------------------------------------------------------------------------

TEST_F(MagazziniTest, GiacenzaSecondoLeOpzioni) {
    // One row of the table: a label for the failure message, a function that changes the default
    // filters, and the expected list as righe() writes it.
    struct Caso {
        const char* nome;
        std::function<void(magazzini::FiltriGiacenza&)> imposta;
        const char* atteso;
    };
    // Merging the lots gives A1 7 + 5 = 12; the 7 pieces in phase 10 stay out unless phases are
    // asked for. The date limit is the start of the given day and is exclusive: for 15 March the 5
    // pieces moved at 00:00 are left out, and for 14 March the -3 at 23:59:59 is too, so lot 1 is
    // still 10. Rows with a lot come before the row without one, as A2/3 before A2/ shows.
    const Caso casi[] = {
        {"per lotto, senza fasi, senza zeri", [](auto&) {}, "A1/1=7;A1/2=5;A2/=4;A3/=3"},
        {"lotti uniti", [](auto& f) { f.lotti = false; }, "A1/=12;A2/=4;A3/=3"},
        {"con giacenza zero", [](auto& f) { f.conGiacenzaZero = true; }, "A1/1=7;A1/2=5;A2/3=0;A2/=4;A3/=3"},
        {"con le fasi", [](auto& f) { f.fasi = true; }, "A1/@10=7;A1/1=7;A1/2=5;A2/=4;A3/=3"},
        {"alle 00:00 del 15 marzo", [](auto& f) { f.data = QDate(2024, 3, 15); }, "A1/1=7;A2/=4;A3/=3"},
        {"al 14 marzo", [](auto& f) { f.data = QDate(2024, 3, 14); }, "A1/1=10;A2/=4;A3/=3"},
        {"proprietario con apostrofo", [](auto& f) { f.proprietario = "F'01"; }, "A1/1=7;A1/2=5"},
        {"classe", [](auto& f) { f.classe = "PR"; }, "A2/=4"},
        {"categoria", [](auto& f) { f.categoria = "CAT1"; }, "A1/1=7;A1/2=5"},
        {"<TUTTI> non filtra", [](auto& f) { f.proprietario = f.classe = f.categoria = magazzini::Tutti; },
         "A1/1=7;A1/2=5;A2/=4;A3/=3"},
        {"altro magazzino", [](auto& f) { f.magazzino = "M2"; }, "A1/1=100"},
    };
    for (const Caso& c : casi) {
        // Fresh filters for each case, so an option set by one does not carry over to the next.
        magazzini::FiltriGiacenza f = filtri();
        c.imposta(f);
        EXPECT_EQ(giacenza(f), c.atteso) << c.nome;
    }
}

TEST_F(MagazziniTest, CostiDellaRevisioneDelMovimentoOZero) {
    magazzini::FiltriGiacenza f = filtri();
    // With the lots merged there is one row per article, so the row index matches the table of
    // expected values.
    f.lotti = false;
    const RowSet rs = magazzini::leggiGiacenza(db(), f);
    // Stops here if the count differs, because the loop reads rows 0 to 2 by index.
    ASSERT_EQ(rs.rowCount(), 3);
    struct Atteso { const char* articolo; const char* unitario; const char* valore; const char* ultimo; };
    // A1: 1 + 0.5 over 12 pieces; A2 has no cost row; A3's movement has no
    // revision, so it takes the cost row of revision -1.
    const Atteso attesi[] = {{"A1", "1.5", "18", "24"}, {"A2", "0", "0", "0"}, {"A3", "2", "6", "0"}};
    // The value is the stock times the unit cost. A1 gives 12 x 1.5 = 18 at standard cost and 12 x
    // 2 = 24 at last cost; A3 gives 3 x 2 = 6, and its null last cost counts as zero.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(rs.at(i, "codice_articolo").asString(), attesi[i].articolo);
        EXPECT_EQ(rs.at(i, "costo_std_unitario").asDecimal(), Decimal(attesi[i].unitario)) << attesi[i].articolo;
        EXPECT_EQ(rs.at(i, "valore_magazzino").asDecimal(), Decimal(attesi[i].valore)) << attesi[i].articolo;
        EXPECT_EQ(rs.at(i, "valore_ultimo").asDecimal(), Decimal(attesi[i].ultimo)) << attesi[i].articolo;
    }
    // Row 1 is A2. The single cost components of an article without a cost row also read as zero,
    // not just the totals.
    EXPECT_EQ(rs.at(1, "costo_standard_mo").asDecimal(), Decimal("0"));
}

// Sets every filter that carries a value and inspects the SQL after macro expansion, the stage at
// which a value pasted in as text would show up.
TEST_F(MagazziniTest, ValoriSempreLegatiMaiNelTesto) {
    magazzini::FiltriGiacenza f = filtri();
    f.proprietario = "F'01";
    f.classe = "MP";
    f.categoria = "CAT1";
    f.data = QDate(2024, 3, 15);
    const TzMacroQuery::Espansione e = magazzini::queryGiacenza(db(), f).ExpandMacros();
    // The owner is looked for both as typed and with its apostrophe doubled, so an escaped literal
    // fails as well. The short codes MP and M1 are searched with their quotes, to match a literal
    // and not some other piece of the SQL.
    for (const char* valore : {"F'01", "F''01", "CAT1", "'MP'", "2024-03-15", "'M1'"})
        EXPECT_FALSE(e.sql.contains(valore)) << valore << "\n" << e.sql.toStdString();
}

TEST_F(MagazziniTest, SalvataggioRifiutaCodiceVuotoEScriveTuttiIFlag) {
    // Taken before the attempts, to prove at the end of the loop that no refused save left a row
    // behind.
    const int prima = db().scalar<int>("SELECT count(*) FROM magazzini");
    RowSet m = magazzini::nuovoMagazzino(db());
    gestione::SalvataggioGestione s;
    s.aggiungi(magazzini::parteMagazzino(m, "editCodiceMagazzino"));
    // The key function captures m by reference and reads the code when it is called, so one
    // SalvataggioGestione serves all the attempts while m changes between them. m must therefore
    // outlive s.
    s.impostaChiave("codice_magazzino", [&] { return QVariant(magazzini::codice(m)); },
                    [](UnitOfWork&) { return QVariant(); });
    // Null, empty and blank codes are refused alike, so a code made of spaces counts as missing.
    for (const QVariant& codice : {QVariant(), QVariant(""), QVariant("   ")}) {
        m.setValue(0, "codice_magazzino", codice);
        try {
            s.salva(db());
            // Reached only if the save went through. An exception of another type is not caught
            // here and fails the test by itself.
            ADD_FAILURE() << "salvato senza codice";
        } catch (const gestione::EValidazioneControllo& e) {
            EXPECT_EQ(e.messaggio(), magazzini::MessaggioCodice);
            // The exception carries the control name given to parteMagazzino, which ties the error
            // to the field to be corrected.
            EXPECT_EQ(e.controllo(), "editCodiceMagazzino");
        }
    }
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM magazzini"), prima);

    m.setValue(0, "codice_magazzino", "M9");
    m.setValue(0, "magazzino_conto_lavoro", true);
    // The same object saves once the code is valid, so the earlier refusals leave nothing in it
    // that blocks a later save.
    s.salva(db());
    // concat_ws skips nulls, so a flag left null would shorten the list and break the comparison.
    // Only the second flag was set by hand; the two final "t" values are what a new warehouse
    // starts with.
    EXPECT_EQ(db().scalar<QString>(
                  "SELECT concat_ws(',', magazzino_di_sistema, magazzino_conto_lavoro, magazzino_stoccaggio,"
                  " magazzino_sfridi, determina_giacenza, determina_disponibilita) FROM magazzini"
                  " WHERE codice_magazzino = 'M9'"),
              "f,t,f,f,t,t");

    // A rename finds the row by the code it was read with.
    RowSet letto = magazzini::leggiMagazzino(db(), "M9");
    letto.setValue(0, "codice_magazzino", "M8");
    gestione::SalvataggioGestione s2;
    s2.aggiungi(magazzini::parteMagazzino(letto, "editCodiceMagazzino"));
    s2.salva(db());
    EXPECT_TRUE(esiste("M8"));
    // The old code must be gone: a save that inserted M8 beside M9 would pass the check above but
    // fail here.
    EXPECT_FALSE(esiste("M9"));
}

// A refusal comes back as false, not as an exception, and leaves the connection usable: the calls
// run one after the other on the same db(), and the insert and the delete of M5 still work after
// three refusals.
TEST_F(MagazziniTest, EliminazioneRifiutataLasciaIlMagazzino) {
    db().exec("UPDATE articoli SET magazzino_destinazione = 'M2' WHERE codice_articolo = 'A2'");
    EXPECT_FALSE(magazzini::elimina(db(), "AI00"));   // relied on by the system
    EXPECT_FALSE(magazzini::elimina(db(), "M2"));     // an article's destination
    EXPECT_FALSE(magazzini::elimina(db(), "M1"));     // its stock movements
    db().exec("INSERT INTO magazzini (codice_magazzino, nome_magazzino) VALUES ('M5', 'Vuoto')");
    EXPECT_TRUE(magazzini::elimina(db(), "M5"));
    EXPECT_TRUE(esiste("AI00"));
    EXPECT_TRUE(esiste("M2"));
    EXPECT_TRUE(esiste("M1"));
    EXPECT_FALSE(esiste("M5"));
}

TEST_F(MagazziniTest, LottiSoloFuoriDaiMagazziniInAttesaDiControllo) {
    // The window tests meet the same rule through cbVisualizzaLotti, which is off and disabled for
    // AI00 and back on for M1.
    EXPECT_FALSE(magazzini::lottiAmmessi(db(), "AI00"));
    EXPECT_TRUE(magazzini::lottiAmmessi(db(), "AS00"));
    EXPECT_TRUE(magazzini::lottiAmmessi(db(), "M1"));
}

// A caption is written only for a filter that restricts something: Tutti, an empty text and a null
// date each give an empty string. The category arrives as the name to print, "Viteria", not as its
// code CAT1.
TEST_F(MagazziniTest, TestiDellaStampa) {
    auto t = magazzini::testiStampa("F'01", magazzini::Tutti, "", QDate(2024, 3, 15));
    EXPECT_EQ(t.proprietario, "Proprietario: F'01");
    EXPECT_EQ(t.classe, "");
    EXPECT_EQ(t.categoria, "");
    EXPECT_EQ(t.data, "Situazione al: 15/03/2024");
    t = magazzini::testiStampa(magazzini::Tutti, "PR", "Viteria", QDate());
    EXPECT_EQ(t.proprietario, "");
    EXPECT_EQ(t.classe, "Classe Articolo: PR");
    EXPECT_EQ(t.categoria, "Categoria Articolo: Viteria");
    EXPECT_EQ(t.data, "");
}

// ---- the window --------------------------------------------------------------------------

// The article window as the stock list opens it: what it was asked to show.
class ArticoliRegistrati : public TFormGestione {
public:
    using TFormGestione::TFormGestione;
    // Records the request instead of moving to a record. The entry reads
    // "window|field|value|index", and its first part is the object name, so whoever creates the
    // window has to set that.
    void PosizionaSuRecord(const QString& Campo, const QVariant& Valore, int Indice) override {
        chiamate
            << QString("%1|%2|%3").arg(objectName(), Campo, Valore.toString()).append("|" + QString::number(Indice));
    }
    // Static, so a test can read the calls without holding a pointer to the window that received
    // them. It outlives each test, which is why SetUp empties it.
    static inline QStringList chiamate;
};

// Adds the window to the data of MagazziniTest. A test does its own registrations and inserts
// first, then calls apri(), which sets f; the helpers below that use f depend on it.
class FinestraMagazziniTest : public MagazziniTest {
protected:
    void SetUp() override {
        MagazziniTest::SetUp();
        ArticoliRegistrati::chiamate.clear();
        // Before any stand-in a test registers, which then replaces the real window.
        registraFinestreAnagrafiche();
    }
    void apri() {
        // Opens the window by its registered name, the way the registry serves any caller. The
        // cast gives null if what comes back is not a TFormGestioneMagazzini.
        f = qobject_cast<TFormGestioneMagazzini*>(registroFinestre().apri("TFormGestioneMagazzini", nullptr));
        ASSERT_TRUE(f);
    }
    void TearDown() override {
        // The window is deleted while the registry and the database are still up, since the base
        // TearDown clears the one and closes down the other. If the window is already gone, the
        // QPointer is null and the delete does nothing.
        delete f.data();
        MagazziniTest::TearDown();
    }
    // Moves to the warehouse as another window would, by field and value, and checks the code
    // shown so that a test does not go on with the wrong record loaded.
    void vaiA(const QString& codice) {
        f->PosizionaSuRecord("codice_magazzino", codice);
        ASSERT_EQ(f->editCodiceMagazzino->text(), codice);
    }
    // Text of the latest dialog, or an empty string when none was asked for, so it can also be
    // used in failure messages where no dialog is expected.
    QString ultimoMessaggio() const {
        return risposte().richieste().isEmpty() ? QString() : risposte().richieste().last().testo;
    }
    // Clicks near the left edge at mid height, where a check box has its indicator. The centre of
    // a check box wider than its text may fall outside the area that reacts to the mouse.
    void clic(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(5, w->height() / 2)); }

    QPointer<TFormGestioneMagazzini> f;
};

TEST_F(FinestraMagazziniTest, MagazzinoDiSistemaNonSiModificaNeSiElimina) {
    apri();
    // The registry's first warehouse, AI00, is loaded when the window opens.
    ASSERT_EQ(f->editCodiceMagazzino->text(), "AI00");
    EXPECT_EQ(f->windowTitle(), "Gestione Magazzino: Area ingresso merci");
    EXPECT_TRUE(f->editCodiceMagazzino->isReadOnly());
    EXPECT_TRUE(f->editNomeMagazzino->isReadOnly());
    EXPECT_FALSE(f->cbDiSistema->isEnabled());

    // The starting state is read, not assumed, so the check after each attempt holds whether the
    // box is ticked or not.
    const bool prima = f->cbContoLavoro->isChecked();
    // Typing, a click on a role, a change made by code: each is refused with the message.
    const std::vector<std::pair<const char*, std::function<void()>>> tentativi = {
        {"tasto", [&] { QTest::keyClicks(f->editNomeMagazzino, "x"); }},
        {"clic", [&] { clic(f->cbContoLavoro); }},
        {"codice", [&] { f->cbContoLavoro->click(); }},
    };
    for (const auto& [nome, tentativo] : tentativi) {
        // Cleared before each attempt, so the size of 1 below means exactly one message per
        // attempt and not a total.
        risposte().azzera();
        tentativo();
        ASSERT_EQ(risposte().richieste().size(), 1) << nome;
        EXPECT_EQ(ultimoMessaggio(), "Impossibile Modificare Magazzino di sistema!") << nome;
        EXPECT_EQ(risposte().richieste().last().tipo, Dlg::TipoErrore) << nome;
        EXPECT_EQ(f->cbContoLavoro->isChecked(), prima) << nome;
        EXPECT_EQ(f->editNomeMagazzino->text(), "Area ingresso merci") << nome;
        EXPECT_FALSE(f->DatiModificati()) << nome;
        // The refusal must reach the data too: a pending update left in the row could be written
        // by a later save even though the controls look unchanged.
        EXPECT_FALSE(f->Magazzino().hasPendingUpdates()) << nome;
    }

    // Deleting it is refused without a question.
    risposte().azzera();
    f->actElimina->trigger();
    // A single request, already the refusal. For an ordinary warehouse the first request is the
    // confirmation question, and no answer was pushed here for one.
    ASSERT_EQ(risposte().richieste().size(), 1);
    EXPECT_EQ(ultimoMessaggio(), "Impossibile eliminare il magazzino");
    EXPECT_TRUE(esiste("AI00"));

    // An ordinary warehouse is editable again.
    vaiA("M1");
    EXPECT_FALSE(f->editNomeMagazzino->isReadOnly());
    risposte().azzera();
    clic(f->cbContoLavoro);
    // No message this time: the refusal follows the warehouse loaded, not the window, and is
    // lifted when the record changes.
    EXPECT_TRUE(risposte().richieste().isEmpty()) << ultimoMessaggio().toStdString();
    EXPECT_TRUE(f->DatiModificati());
    EXPECT_EQ(f->Stato(), fgInEdit);
}

TEST_F(FinestraMagazziniTest, InAttesaDiControlloLottiSpentiEDisabilitati) {
    // Removes the article window that SetUp registered. It has to happen before apri() for the
    // link column to be found hidden.
    registroFinestre().rimuovi("TFormArticoli");
    apri();
    EXPECT_FALSE(f->cbVisualizzaLotti->isChecked());
    EXPECT_FALSE(f->cbVisualizzaLotti->isEnabled());
    // Without a registered article window or label print, their controls are hidden.
    EXPECT_FALSE(f->nbiEtichettaLotto->isVisible());
    EXPECT_TRUE(f->gridGiacenza->vista()->isColumnHidden(f->gridGiacenza->modello()->colonnaDi("link")));

    // Two lots of the same article in AI00. With lots switched off they must come out as one row
    // without lot, 2 + 3 = 5.
    db().exec("INSERT INTO movimenti_magazzino (codice_articolo, codice_magazzino, quantita_movimento,"
              " id_lotto_materiale) VALUES ('A1', 'AI00', 2, 1), ('A1', 'AI00', 3, 2)");
    f->btnApplicaFiltri->click();
    EXPECT_EQ(righe(f->Giacenza()), "A1/=5");

    vaiA("M1");
    // The box is ticked again as well as enabled, so the state forced by AI00 does not stick to
    // the next warehouse.
    EXPECT_TRUE(f->cbVisualizzaLotti->isChecked());
    EXPECT_TRUE(f->cbVisualizzaLotti->isEnabled());
    EXPECT_FALSE(f->GiacenzaAperta());   // loading a warehouse closes the list
    f->btnApplicaFiltri->click();
    EXPECT_EQ(righe(f->Giacenza()), "A1/1=7;A1/2=5;A2/=4;A3/=3");

    // Zero stock comes and goes without "Applica Filtri".
    f->cbGiacenzaZero->setChecked(true);
    EXPECT_EQ(righe(f->Giacenza()), "A1/1=7;A1/2=5;A2/3=0;A2/=4;A3/=3");
    f->cbGiacenzaZero->setChecked(false);
    EXPECT_EQ(righe(f->Giacenza()), "A1/1=7;A1/2=5;A2/=4;A3/=3");

    // An option that changes the grouping closes the list until applied again.
    f->cbConsideraFasi->setChecked(true);
    EXPECT_FALSE(f->GiacenzaAperta());
    // The phase column appears as soon as the option is ticked, before the list is opened again.
    EXPECT_FALSE(f->gridGiacenza->vista()->isColumnHidden(f->gridGiacenza->modello()->colonnaDi("fase")));
}

TEST_F(FinestraMagazziniTest, FiltraPerDataDaLaGiacenzaAllInizioDelGiorno) {
    apri();
    vaiA("M1");
    EXPECT_FALSE(f->editDataControllo->isEnabled());
    f->cbFiltraPerData->setChecked(true);
    EXPECT_TRUE(f->editDataControllo->isEnabled());
    // Ticking the box proposes today's date, so the filter has a valid date even if the user types
    // none.
    EXPECT_EQ(f->editDataControllo->data(), QDate::currentDate());
    f->editDataControllo->impostaData(QDate(2024, 3, 15));
    f->btnApplicaFiltri->click();
    // Lot 2 is missing because its only movement is at 00:00 on 15 March, and the stock is the one
    // at the start of that day.
    EXPECT_EQ(righe(f->Giacenza()), "A1/1=7;A2/=4;A3/=3");
    EXPECT_EQ(f->TestiStampa().data, "Situazione al: 15/03/2024");

    f->cbFiltraPerData->setChecked(false);
    // Unticking also empties the date, so no old date is left behind in the disabled field.
    EXPECT_TRUE(f->editDataControllo->vuota());
    EXPECT_FALSE(f->editDataControllo->isEnabled());
}

TEST_F(FinestraMagazziniTest, FiltriDalleListe) {
    apri();
    vaiA("M1");
    EXPECT_EQ(f->cbProprietario->currentText(), "<TUTTI>");
    const int viteria = f->cbCategoriaArticolo->findText("Viteria");
    // findText gives -1 for a missing entry, and setCurrentIndex(-1) would just clear the box; the
    // test stops here instead of filtering by nothing.
    ASSERT_GT(viteria, 0);
    f->cbCategoriaArticolo->setCurrentIndex(viteria);   // shown by name, filtered by code
    f->btnApplicaFiltri->click();
    EXPECT_EQ(righe(f->Giacenza()), "A1/1=7;A1/2=5");
    EXPECT_EQ(f->TestiStampa().categoria, "Categoria Articolo: Viteria");

    // Delete empties a box, and an empty box filters nothing.
    f->cbCategoriaArticolo->findChild<QAction*>("cbCategoriaArticoloSvuota")->trigger();   // the Delete key
    EXPECT_EQ(f->cbCategoriaArticolo->currentText(), "");
    // Owners are listed by code, apostrophe included, while categories are listed by name.
    f->cbProprietario->setCurrentIndex(f->cbProprietario->findText("F'01"));
    f->btnApplicaFiltri->click();
    EXPECT_EQ(righe(f->Giacenza()), "A1/1=7;A1/2=5");
    EXPECT_EQ(f->TestiStampa().proprietario, "Proprietario: F'01");
}

TEST_F(FinestraMagazziniTest, NuovoMagazzinoRichiedeIlCodice) {
    apri();
    const int prima = db().scalar<int>("SELECT count(*) FROM magazzini");
    f->actNuovo->trigger();
    EXPECT_EQ(f->windowTitle(), "Gestione Magazzino: Nuovo Magazzino");
    EXPECT_EQ(f->Stato(), fgAfterInsert);
    EXPECT_FALSE(f->editCodiceMagazzino->isReadOnly());
    EXPECT_FALSE(f->cbDiSistema->isEnabled());
    // The system flag starts off and cannot be ticked by hand, so a warehouse created here is an
    // ordinary one.
    EXPECT_FALSE(f->cbDiSistema->isChecked());

    // Only the name is typed, so the missing code is the one thing that can stop the first save.
    QTest::keyClicks(f->editNomeMagazzino, "Conto lavoro Rossi");
    risposte().azzera();
    f->actSalva->trigger();
    ASSERT_EQ(risposte().richieste().size(), 1);
    EXPECT_EQ(ultimoMessaggio(), "Errore: inserire un codice magazzino valido!");
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM magazzini"), prima);
    // The refused save keeps what was typed; the second attempt adds the code and a role and
    // relies on the name still being there.
    EXPECT_TRUE(f->DatiModificati());

    QTest::keyClicks(f->editCodiceMagazzino, "CLR");
    clic(f->cbContoLavoro);
    risposte().azzera();
    f->actSalva->trigger();
    EXPECT_TRUE(risposte().richieste().isEmpty()) << ultimoMessaggio().toStdString();
    EXPECT_TRUE(db().scalar<bool>("SELECT magazzino_conto_lavoro AND NOT magazzino_di_sistema FROM magazzini"
                                  " WHERE codice_magazzino = 'CLR'"));
    EXPECT_EQ(f->windowTitle(), "Gestione Magazzino: Conto lavoro Rossi");
    EXPECT_EQ(f->Stato(), fgIniziale);
    EXPECT_FALSE(f->DatiModificati());
    const RowSet& registro = f->frameRegistroMagazzini->GetQueryRegistro();
    // After the save the side list has been read again and stands on the new row, so the list and
    // the form show the same warehouse.
    EXPECT_EQ(registro.at(f->frameRegistroMagazzini->RigaCorrente(), "codice_magazzino").asString(), "CLR");
}

TEST_F(FinestraMagazziniTest, AnnullaRipristinaIlMagazzino) {
    apri();
    vaiA("M2");
    // The keys add to the existing text, so the name becomes "Magazzino due bis" before the undo
    // brings it back.
    QTest::keyClicks(f->editNomeMagazzino, " bis");
    ASSERT_TRUE(f->DatiModificati());
    f->actAnnulla->trigger();
    EXPECT_EQ(f->editNomeMagazzino->text(), "Magazzino due");
    EXPECT_EQ(f->editCodiceMagazzino->text(), "M2");
    EXPECT_FALSE(f->DatiModificati());
    EXPECT_EQ(f->Stato(), fgIniziale);
}

TEST_F(FinestraMagazziniTest, EliminaChiedeConfermaEAvvisaSeRifiutata) {
    db().exec("UPDATE articoli SET magazzino_destinazione = 'M2' WHERE codice_articolo = 'A2'");
    db().exec("INSERT INTO magazzini (codice_magazzino, nome_magazzino) VALUES ('M5', 'Vuoto')");
    apri();
    // Counted after M5 was inserted and the window opened, so M5 is included and deleting it must
    // give one less.
    const int prima = f->frameRegistroMagazzini->GetQueryRegistro().rowCount();
    vaiA("M5");
    risposte().azzera();
    // The answer is queued before the trigger because the question is asked and answered within
    // that call.
    risposte().push(Dlg::No);
    f->actElimina->trigger();
    ASSERT_EQ(risposte().richieste().size(), 1);
    EXPECT_EQ(ultimoMessaggio(), "Eliminare il magazzino M5?");
    EXPECT_TRUE(esiste("M5"));
    EXPECT_EQ(f->editCodiceMagazzino->text(), "M5");

    risposte().push(Dlg::Si);
    f->actElimina->trigger();
    EXPECT_FALSE(esiste("M5"));
    EXPECT_EQ(f->frameRegistroMagazzini->GetQueryRegistro().rowCount(), prima - 1);
    // The form must not go on showing the deleted warehouse, or a later save would work on a row
    // that no longer exists.
    EXPECT_NE(f->editCodiceMagazzino->text(), "M5");

    vaiA("M2");
    risposte().azzera();
    risposte().push(Dlg::Si);
    f->actElimina->trigger();
    // Two requests: the confirmation, answered yes, and then the error, because the refusal comes
    // from the delete itself and only after the user has agreed.
    ASSERT_EQ(risposte().richieste().size(), 2);
    EXPECT_EQ(ultimoMessaggio(), "Impossibile eliminare il magazzino");
    EXPECT_EQ(risposte().richieste().last().tipo, Dlg::TipoErrore);
    EXPECT_TRUE(esiste("M2"));
}

// A copy loaded before another station changed the warehouse is refused on
// save and on delete, and nothing is written; read again, it saves twice
// (its own write is not another station's).
TEST_F(FinestraMagazziniTest, CopiaSuperataRifiutataAlSalvataggioEAllEliminazione) {
    db().exec("INSERT INTO magazzini (codice_magazzino, nome_magazzino) VALUES ('M5', 'Vuoto')");
    apri();
    vaiA("M5");
    // Written through a second connection after the form has loaded M5, so the copy in the form is
    // out of date without the window knowing.
    altraConnessione()->exec("UPDATE magazzini SET magazzino_conto_lavoro = true WHERE codice_magazzino = 'M5'");
    const TestoSql stato("SELECT concat(nome_magazzino, '|', magazzino_conto_lavoro) FROM magazzini"
                         " WHERE codice_magazzino = 'M5'");
    QTest::keyClicks(f->editNomeMagazzino, " bis");
    risposte().azzera();
    f->actSalva->trigger();
    EXPECT_EQ(ultimoMessaggio(), "Il record è stato modificato o eliminato da un altro utente");
    EXPECT_TRUE(f->DatiModificati());
    // The name is still the old one and the flag set by the other connection is still true: the
    // refused save wrote nothing, not even the field that only this window had changed.
    EXPECT_EQ(db().scalar<QString>(stato), "Vuoto|t");

    risposte().azzera();
    risposte().push(Dlg::Si);
    // Switched on by hand because the form has unsaved changes and trigger() does nothing on a
    // disabled QAction; the test needs the delete to reach its own check on the copy.
    f->actElimina->setEnabled(true);
    f->actElimina->trigger();
    EXPECT_EQ(ultimoMessaggio(), "Il record è stato modificato o eliminato da un altro utente");
    EXPECT_TRUE(esiste("M5"));

    // Undo reads the row again, which brings in the other connection's change and makes the copy
    // current.
    f->actAnnulla->trigger();
    // The second round is the important one: it passes only if the first save also refreshed the
    // copy's idea of the current row.
    for (const char* aggiunta : {" uno", " due"}) {
        QTest::keyClicks(f->editNomeMagazzino, aggiunta);
        risposte().azzera();
        f->actSalva->trigger();
        EXPECT_TRUE(risposte().richieste().isEmpty()) << ultimoMessaggio().toStdString();
    }
    EXPECT_EQ(db().scalar<QString>(stato), "Vuoto uno due|t");
}

TEST_F(FinestraMagazziniTest, LinkAllArticoloEdEtichettaDelLotto) {
    // Replaces the real article window with the recording one, named as the registry knows it
    // because the recorded call begins with that name.
    registroFinestre().registraFinestra("TFormArticoli", [](QWidget* owner) {
        auto* w = new ArticoliRegistrati(owner);
        w->setObjectName("TFormArticoli");
        return w;
    });
    QList<std::pair<int, bool>> etichette;
    // Registered before apri(), since the label button is visible only when this service exists.
    // The lambda stores lot and preview flag in the local list, which lives until the end of the
    // test.
    registroFinestre().registraServizio<TFormGestioneMagazzini::FirmaEtichettaLotto>(
        TFormGestioneMagazzini::ServizioEtichettaLotto,
        [&](int lotto, bool anteprima) { etichette.append({lotto, anteprima}); });
    apri();
    vaiA("M1");
    EXPECT_TRUE(f->nbiEtichettaLotto->isVisible());
    f->btnApplicaFiltri->click();
    ASSERT_EQ(righe(f->Giacenza()), "A1/1=7;A1/2=5;A2/=4;A3/=3");

    // The argument is the row in the list, counted from 0: row 2 is A2, after the two lots of A1.
    f->ApriArticolo(2);
    EXPECT_EQ(ArticoliRegistrati::chiamate, QStringList{"TFormArticoli|codice_articolo|A2|1"});

    f->gridGiacenza->impostaRigaCorrente(1);
    f->nbiEtichettaLotto->trigger();
    f->gridGiacenza->impostaRigaCorrente(2);   // no lot: nothing to print
    f->nbiEtichettaLotto->trigger();
    // Two triggers but one label: row 1 holds lot 2 of A1, and the row without lot must not call
    // the service at all. The true in the pair asks for a preview.
    ASSERT_EQ(etichette.size(), 1);
    EXPECT_EQ(etichette[0], std::make_pair(2, true));
}

TEST_F(FinestraMagazziniTest, StampaDellaGiacenza) {
    // The report template is found relative to the migrations folder and stored in
    // report_standard, so the print uses the real layout. It must be in the table before the print
    // starts.
    QFile modello(QStringLiteral(KVA_MIGRATIONS_DIR) + "/../../reports/giacenza_magazzino.fr3");
    ASSERT_TRUE(modello.open(QIODevice::ReadOnly));
    db().exec("INSERT INTO report_standard (report_name, report_body) VALUES ('giacenza_magazzino', :corpo)",
              {{"corpo", modello.readAll()}});
    apri();
    vaiA("M1");
    f->cbProprietario->setCurrentIndex(f->cbProprietario->findText("F'01"));
    f->btnApplicaFiltri->click();
    const QString pdf = cartellaTemporanea() + "/giacenza.pdf";
    risposte().azzera();
    // The answer to the preview request is a path, and the PDF read below is the one produced
    // there.
    risposte().push(pdf);
    f->actStampa->trigger();
    ASSERT_EQ(risposte().richieste().size(), 1) << ultimoMessaggio().toStdString();
    EXPECT_EQ(risposte().richieste()[0].genere, "anteprima");
    const QString testo = testoPdf(pdf);
    for (const char* atteso : {"Giacenza magazzino M1", "Proprietario: F'01", "Vite M6", "Valore totale magazzino"})
        EXPECT_TRUE(testo.contains(QString::fromUtf8(atteso))) << atteso << "\n" << testo.toStdString();
    // Telaio is article A2, which has no owner, so its absence shows that the print follows the
    // filter on F'01. No class was chosen, so its caption must be missing as well.
    EXPECT_FALSE(testo.contains("Telaio")) << testo.toStdString();
    EXPECT_FALSE(testo.contains("Classe Articolo:")) << testo.toStdString();
}

}  // namespace
