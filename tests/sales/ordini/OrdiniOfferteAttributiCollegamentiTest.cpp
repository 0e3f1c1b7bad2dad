// The order window's offer lines, line attributes and links.
#include "core/KvaEditData.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/KvaRowSetModel.h"
#include "core/grid/MimeRegistro.h"
#include "sales/RegistrazioniVendite.h"
#include "sales/ordini/TFormOrdiniCliente.h"
#include "support/DbTest.h"
#include <QAction>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <functional>
#include <gtest/gtest.h>

namespace Dlg = KvaMessageDialog;

// The clone dialog as the order window reaches it, through the registry by
// name (purchasing registers the real one): what it was called with, and the
// modal result it closes with.
class ClonaOrdineRegistrato : public QDialog {
    Q_OBJECT
public:
    // The owner becomes the Qt parent, so a dialog that is not freed can still be found among the
    // children of the window that opened it.
    explicit ClonaOrdineRegistrato(QWidget* owner) : QDialog(owner) {}
    // Q_INVOKABLE lets a caller that knows only a QDialog reach this by name through the
    // meta-object; it needs Q_OBJECT above and the .moc include at the end. The call is noted
    // before `esito` runs. `esito` must be set first, as calling an empty std::function throws.
    Q_INVOKABLE int ClonaOrdineCliente(int IdOrdine, const QString& Riferimento) {
        chiamate << QString("%1 %2").arg(IdOrdine).arg(Riferimento);
        return esito();
    }
    // Static, because the window creates the dialog through the registry and the test never holds
    // the instance. The list also outlives the dialog, so a test clears it before it starts.
    static inline QStringList chiamate;
    // What the next call returns, set by the test before it triggers the action.
    static inline std::function<int()> esito;
};

namespace {

// Shared base of the tests below: two articles, one causal and two customers with different
// payment terms (C1 60GG, C2 30GG), so a test can tell whose terms reached the order.
class OrdiniCollegatiTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        db().execScript(
            "INSERT INTO termini_pagamento (codice_termine_pagamento) VALUES ('30GG'), ('60GG');"
            "INSERT INTO causali (codice_causale, descrizione_causale, carico_scarico, attivo_passivo)"
            "  VALUES ('VEN', 'Vendita', 'S', 'A');"
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, codice_unita_misura)"
            "  VALUES ('A1', 'Vite M6', 'MP', 'PZ'), ('A2', 'Dado M6', 'MP', 'PZ');"
            "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, cliente, soggetto_attivo,"
            "  codice_termine_pagamento) VALUES ('C1', 'Alfa Srl', true, true, '60GG'),"
            "  ('C2', 'Beta', true, true, '30GG');"
            "INSERT INTO clienti_fornitori_indirizzi (codice_soggetto, seriale_indirizzi, flag_indirizzo_fiscale,"
            "  indirizzo) VALUES ('C1', 12, true, 'Sede'), ('C2', 13, true, 'Sede B');");
    }
    // The window registry is reached through a global function and would carry a test's
    // registrations into the next one, so it is emptied here, before the database fixture goes.
    void TearDown() override {
        registroFinestre().azzera();
        DbTest::TearDown();
    }

    // The payload the offer registry would hand over in a drag. The source is recognised by the
    // frame's object name, and the key is the offer number alone: no revision is given, so picking
    // one is left to the window.
    PayloadRegistro offerta(TFormOrdiniCliente& f, int id) {
        PayloadRegistro p;
        p.registro = f.FrameRegistroSpallaOfferte->objectName();
        p.campiChiave = {"id_offerta"};
        p.righe << RigaRegistro{{id}, {{"id_offerta", id}}};
        return p;
    }
    // A click on a cell of the order's line grid, as a user does (the window shown).
    void clicCella(TFormOrdiniCliente& f, int riga, const char* campo) {
        // Rows and columns are given as the model knows them; indiceVista turns them into the
        // index the view uses.
        QTreeView* vista = f.gridRighe->vista();
        const QModelIndex i = f.gridRighe->indiceVista(riga, f.gridRighe->modello()->colonnaDi(campo));
        // visualRect gives a place inside the viewport only for a cell scrolled into view, so the
        // scroll comes first. The click goes to the viewport, the widget that receives the mouse
        // in a Qt item view.
        vista->scrollTo(i);
        QTest::mouseClick(vista->viewport(), Qt::LeftButton, {}, vista->visualRect(i).center());
    }
    // Empty when nothing was asked or shown, so it can also be streamed into a failure text
    // without reading the last element of an empty list.
    QString ultimoMessaggio() const {
        return risposte().richieste().isEmpty() ? QString() : risposte().richieste().last().testo;
    }
    // "revisione/riga" of the offer lines taken into an order.
    QString prese(int idOfferta) {
        // string_agg over no rows gives NULL; coalesce turns it into the empty text the tests
        // compare with.
        return db().scalar<QString>("SELECT coalesce(string_agg(revisione_offerta || '/' || numero_riga, ' '"
                                    " ORDER BY revisione_offerta, numero_riga), '') FROM offerte_clienti_righe"
                                    " WHERE id_offerta = :id AND trasformata_in_ordine",
                                    {{"id", idOfferta}});
    }
    // The offer numbers in the order the registry shows them. Loading is completed first, since
    // the rows are read straight from its query and a partial load would give a short list.
    QList<int> offerteInRegistro(TFormOrdiniCliente& f) {
        TFrameRegistroSpalla* r = f.FrameRegistroSpallaOfferte;
        r->CompletaCaricamento();
        QList<int> id;
        for (int i = 0; i < r->GetQueryRegistro().rowCount(); ++i)
            id << r->GetQueryRegistro().at(i, "id_offerta").asInteger();
        return id;
    }
};

// An offer dropped on a new order brings the customer and the untaken lines
// of its newest revision; the same offer again, or another customer's, adds
// nothing. The save marks exactly the lines taken; a line deleted from the
// order and saved gives its offer line back.
TEST_F(OrdiniCollegatiTest, RigheOffertaPreseMarcateERilasciate) {
    db().execScript(
        "INSERT INTO offerte_clienti (id_offerta, revisione_offerta, codice_soggetto, data_offerta) VALUES"
        "  (7, 0, 'C1', '2026-01-10'), (7, 1, 'C1', '2026-02-10'), (8, 0, 'C2', '2026-03-01');"
        "INSERT INTO offerte_clienti_righe (id_offerta, revisione_offerta, numero_riga, codice_articolo,"
        "  descrizione_riga, codice_unita_misura, quantita, prezzo_unitario, sconto_1, sconto_2,"
        "  trasformata_in_ordine) VALUES"
        "  (7, 0, 1, 'A1', 'vecchia', 'PZ', 1, 1, 0, 0, false),"
        "  (7, 1, 1, 'A1', 'Vite speciale', 'PZ', 4, 12.5, 10, 5, false),"
        "  (7, 1, 2, 'A2', 'presa altrove', 'PZ', 1, 3, 0, 0, true),"
        "  (7, 1, 3, 'A2', 'Dado speciale', 'PZ', 2, 0.75, 0, 0, false),"
        "  (8, 0, 1, 'A1', 'altro cliente', 'PZ', 1, 9, 0, 0, false);");
    TFormOrdiniCliente f;
    // Offer 7 appears once in spite of its two revisions.
    EXPECT_EQ(offerteInRegistro(f), (QList<int>{8, 7}));
    f.actNuovo->trigger();
    f.rbTutteRighe->click();
    ASSERT_TRUE(f.gridRighe->rilascia(offerta(f, 7)));
    // A reference into the window's own data: it is read again after the order is reopened further
    // down, and then shows the reloaded lines.
    const RowSet& righe = f.Dati().righe;
    EXPECT_EQ(f.Dati().testata.at(0, "codice_soggetto").asString(), "C1");
    EXPECT_EQ(f.editRagSociale->text(), "Alfa Srl");
    // C1's terms from the customer record; the offer rows inserted above give none.
    EXPECT_EQ(f.Dati().testata.at(0, "termini_pagamento").asString(), "60GG");
    ASSERT_EQ(righe.rowCount(), 2);
    EXPECT_EQ(righe.at(0, "descrizione_riga").asString(), "Vite speciale");
    EXPECT_EQ(righe.at(0, "prezzo_unitario").asDecimal(), Decimal("12.5"));
    EXPECT_EQ(righe.at(0, "sconto_2").asDecimal(), Decimal(5));
    EXPECT_EQ(righe.at(1, "riga_offerta").asInteger(), 3);
    EXPECT_EQ(righe.at(1, "revisione_offerta").asInteger(), 1);
    EXPECT_EQ(offerteInRegistro(f), QList<int>{7});   // limited to the customer taken over

    // A refused drop returns false and leaves its reason as the last message; the row count below
    // confirms that neither refusal added a line.
    EXPECT_FALSE(f.gridRighe->rilascia(offerta(f, 7)));
    EXPECT_EQ(ultimoMessaggio(), "Attenzione Riga Offerta già presente nel DdT");
    EXPECT_FALSE(f.gridRighe->rilascia(offerta(f, 8)));
    EXPECT_EQ(ultimoMessaggio(), "Errore: Impossibile inserire righe di offerta riferite ad altro soggetto");
    EXPECT_EQ(righe.rowCount(), 2);
    EXPECT_EQ(prese(7), "1/2");   // nothing marked before the save

    f.Dati().testata.setValue(0, "codice_causale", "VEN");
    f.actSalva->trigger();
    // Back in the initial state means the save went through. If it did not, the last message shown
    // is printed as the reason.
    ASSERT_EQ(f.Stato(), fgIniziale) << ultimoMessaggio().toStdString();
    // 1/1 and 1/3 are new, 1/2 was marked from the start; 0/1 of the old revision stays unmarked.
    EXPECT_EQ(prese(7), "1/1 1/2 1/3");
    EXPECT_EQ(prese(8), "");
    EXPECT_TRUE(offerteInRegistro(f).isEmpty());   // 7 has nothing left to take
    f.AnnullaModifiche();
    EXPECT_EQ(offerteInRegistro(f), QList<int>{8});   // every customer's again

    f.ApriPerModifica({f.Dati().id()});
    f.rbTutteRighe->click();
    const int dado = righe.at(0, "riga_offerta").asInteger() == 3 ? 0 : 1;
    f.gridRighe->impostaRigaCorrente(dado);
    // The answer is queued before the call that asks for it, as the question is answered while
    // eliminaRiga runs.
    risposte().push(Dlg::Si);
    f.eliminaRiga();
    f.actSalva->trigger();
    ASSERT_EQ(f.Stato(), fgIniziale) << ultimoMessaggio().toStdString();
    // 1/3 is free again. 1/2 stays marked because this order never held it: the save releases its
    // own lines, not the whole revision.
    EXPECT_EQ(prese(7), "1/1 1/2");
    EXPECT_EQ(offerteInRegistro(f), (QList<int>{8, 7}));
    // Deleting the order gives back the rest.
    risposte().push(Dlg::Si);
    // The order still held 1/1, which is released; 1/2 again keeps the mark it had before the
    // order existed.
    f.actElimina->trigger();
    EXPECT_EQ(prese(7), "1/2");
}

// The registry's customer reaches its condition as a bound value.
TEST_F(OrdiniCollegatiTest, RegistroOfferteDelClienteConCodiceLegato) {
    // The doubled quote is SQL for the code O'K. Pasted into the condition as text, that quote
    // would end the literal early. Offer 2 of C1 is there to show up if the customer condition
    // were not applied.
    db().execScript(
        "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, cliente, soggetto_attivo)"
        "  VALUES ('O''K', 'Apostrofo', true, true);"
        "INSERT INTO offerte_clienti (id_offerta, revisione_offerta, codice_soggetto) VALUES (1, 0, 'O''K'),"
        "  (2, 0, 'C1');"
        "INSERT INTO offerte_clienti_righe (id_offerta, revisione_offerta, numero_riga, codice_articolo)"
        "  VALUES (1, 0, 1, 'A1'), (2, 0, 1, 'A1');");
    TFormOrdiniCliente f;
    f.actNuovo->trigger();
    f.ImpostaCliente("O'K");
    EXPECT_EQ(offerteInRegistro(f), QList<int>{1});
}

// Adds line attributes to the base data: the setting that turns them on and a category, given to
// article A1 alone, that asks for them.
class OrdiniAttributiTest : public OrdiniCollegatiTest {
protected:
    void SetUp() override {
        OrdiniCollegatiTest::SetUp();
        // B is inserted before A, so a list that starts with A was sorted by code and not by
        // insertion. A is mandatory, B optional, and C is not requested in customer orders, so the
        // panel must show two rows. The setting is stored before a test builds its window.
        db().execScript(
            "INSERT INTO sys_config_kanvatra (categoria, sub_categoria, key, value)"
            "  VALUES ('ORDINI CLIENTI', 'ATTRIBUTI', 'GESTIONE ATTRIBUTI', 'true');"
            "INSERT INTO categorie_merceologiche (codice_categoria_articolo) VALUES ('CAT');"
            "UPDATE articoli SET codice_categoria_articolo = 'CAT' WHERE codice_articolo = 'A1';"
            "INSERT INTO attributi_articoli (codice_attributo, descrizione_attributo) VALUES ('B', 'Colore'),"
            "  ('A', 'Misura'), ('C', 'Interno');"
            "INSERT INTO attributi_x_categorie_articoli (codice_categoria_articolo, codice_attributo, obbligatorio,"
            "  richiesta_in_ordine_cliente) VALUES ('CAT', 'A', true, true), ('CAT', 'B', false, true),"
            "  ('CAT', 'C', false, false);");
    }
    // Types the values into the panel's grid, in list order, and confirms.
    void conferma(TFormOrdiniCliente& f, const QStringList& valori) {
        KvaRowSetModel* m = f.gridAttributi->modello();
        // Also guards valori[i] below. A failed ASSERT leaves this helper only; the calling test
        // goes on.
        ASSERT_EQ(m->rowCount(), valori.size());
        for (int i = 0; i < valori.size(); ++i)
            m->setData(m->index(i, m->colonnaDi("valore_attributo")), valori[i], Qt::EditRole);
        // The button's own path is used, so the test covers what the confirmation does with the
        // typed values.
        f.btnConfermaAttributi->click();
    }
    QString testoServer(TFormOrdiniCliente& f) {
        return db().scalar<QString>("SELECT get_attributi_riga_ordine_stringa(:id, 1)", {{"id", f.Dati().id()}});
    }
};

// Confirmed values become the line's text, in attribute-code order, and after
// the save the server's text is the same; an emptied optional value leaves
// both and its stored row; an emptied mandatory one stays, empty.
TEST_F(OrdiniAttributiTest, TestoDelPannelloUgualeAQuelloDelServer) {
    TFormOrdiniCliente f;
    KvaRowSetModel* righe = f.gridRighe->modello();
    // Checked on a window just built: the column is visible because the setting was stored in
    // SetUp.
    EXPECT_TRUE(righe->colonna(righe->colonnaDi("attributi_riga")).visibile);
    f.actNuovo->trigger();
    f.rbTutteRighe->click();
    f.ImpostaCliente("C1");
    f.Dati().testata.setValue(0, "codice_causale", "VEN");
    PayloadRegistro p;
    p.registro = f.FrameRegistroSpallaArticoli->objectName();
    // A1 is the article with the category; the description comes from the payload's values.
    p.righe << RigaRegistro{{"A1"}, {{"codice_articolo", "A1"}, {"descrizione_articolo", "Vite"},
                                     {"articolo_con_dipendenza_in_ordine", false}}};
    ASSERT_TRUE(f.rilascioRighe(p));
    f.quantitaDigitata(0, 1);

    // The click below needs real cell positions, so the window has to be shown first.
    f.show();
    clicCella(f, 0, "attributi_riga");
    EXPECT_FALSE(f.pnlAttributi->isHidden());
    // A and B; C is left out because it is not requested in orders.
    ASSERT_EQ(f.ElencoAttributi().rowCount(), 2);
    EXPECT_EQ(f.ElencoAttributi().at(0, "codice_attributo").asString(), "A");
    conferma(f, {"1", "2"});
    // isHidden asks about the panel's own state, whereas isVisible would also depend on the
    // windows around it.
    EXPECT_TRUE(f.pnlAttributi->isHidden());
    EXPECT_EQ(f.Dati().righe.at(0, "attributi_riga").asString(), "A=1\r\nB=2");
    f.actSalva->trigger();
    ASSERT_EQ(f.Stato(), fgIniziale) << ultimoMessaggio().toStdString();
    EXPECT_EQ(testoServer(f), "A=1\r\nB=2");

    f.ApriPerModifica({f.Dati().id()});
    f.rbTutteRighe->click();
    EXPECT_EQ(f.Dati().righe.at(0, "attributi_riga").asString(), "A=1\r\nB=2");
    // Opened directly this time, without a click; the values must come from the saved rows.
    f.ApriPannelloAttributi(0);
    EXPECT_EQ(f.ElencoAttributi().at(1, "valore_attributo").asString(), "2");   // the stored value
    // B is emptied. Being optional it drops out of the text altogether, so "A=1\r\nB=2" becomes
    // "A=1" with no trailing line break.
    conferma(f, {"1", ""});
    EXPECT_EQ(f.Dati().righe.at(0, "attributi_riga").asString(), "A=1");
    f.actSalva->trigger();
    ASSERT_EQ(f.Stato(), fgIniziale) << ultimoMessaggio().toStdString();
    EXPECT_EQ(testoServer(f), "A=1");
    // The row left is A's; B's was removed by the save, not stored empty.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM ordini_clienti_righe_attributi_valori"), 1);

    // The window is still on the saved order. With both values empty the mandatory A stays as
    // "A=", while B adds nothing.
    f.ApriPannelloAttributi(0);
    conferma(f, {"", ""});
    f.actSalva->trigger();
    EXPECT_EQ(testoServer(f), "A=");
    EXPECT_EQ(f.Dati().righe.at(0, "attributi_riga").asString(), "A=");
}

// ---- links ------------------------------------------------------------------------

class ClonaOrdineTest : public OrdiniCollegatiTest {
protected:
    void SetUp() override {
        OrdiniCollegatiTest::SetUp();
        db().execScript(
            "INSERT INTO offerte_clienti (id_offerta, revisione_offerta, codice_soggetto) VALUES (7, 0, 'C1');"
            "INSERT INTO ddt_uscita (id_ddt_uscita) VALUES (5);"
            "INSERT INTO attributi_articoli (codice_attributo) VALUES ('A');"
            "INSERT INTO ordini_clienti (id_ordine_cliente, data_ordine, data_consegna_prevista, codice_soggetto,"
            "  riferimento_cliente, codice_causale, termini_pagamento, id_offerta, revisione_offerta, note)"
            "  VALUES (500, '2025-01-02', '2025-02-01', 'C1', 'VECCHIO', 'VEN', '30GG', 7, 0, 'nota');"
            "INSERT INTO ordini_clienti_righe (id_ordine_cliente, numero_riga, rif_riga, codice_articolo,"
            "  descrizione_riga, quantita, prezzo_unitario, sconto_1, stato_riga, data_consegna_prevista,"
            "  id_offerta, revisione_offerta, riga_offerta, id_ddt_uscita, numero_riga_dipendenza_evasione) VALUES"
            "  (500, 1, 1, 'A1', 'evasa', 3, 10.5, 5, 1, '2025-02-01', 7, 0, 1, 5, NULL),"
            "  (500, 2, 1, 'A1', 'residuo', 2, 10.5, 5, 0, '2025-02-01', 7, 0, 1, NULL, NULL),"
            "  (500, 3, 3, 'A2', 'annullata', 1, 4, 0, 2, '2025-02-01', NULL, NULL, NULL, NULL, NULL),"
            "  (500, 4, 4, 'A2', 'dipende', 1, 4, 0, 0, '2025-02-01', NULL, NULL, NULL, NULL, 3);"
            "INSERT INTO ordini_clienti_righe_attributi_valori VALUES (500, 1, 'A', '1'), (500, 3, 'A', '9');");
    }
};

// The copy: next number of the year's counter, today, the new date and
// reference, every line not cancelled to be fulfilled on that date, without
// offer, delivery note or a dependency on a line left out; 0 when there is nothing to copy.
TEST_F(ClonaOrdineTest, ClonaOrdineClienteSql) {
    // Year times 100000 plus the counter: in 2026 the first number is 202600001. Order 500 was
    // inserted by hand and does not move the counter.
    const int atteso = QDate::currentDate().year() * 100000 + 1;
    const int nuovo = db().scalar<int>("SELECT clona_ordine_cliente(500, '2026-09-30', 'NUOVO')");
    EXPECT_EQ(nuovo, atteso);
    EXPECT_EQ(db().scalar<QString>("SELECT codice_soggetto || ' ' || riferimento_cliente || ' ' || data_ordine"
                                   " || ' ' || data_consegna_prevista || ' ' || note || ' '"
                                   " || (id_offerta IS NULL) FROM ordini_clienti WHERE id_ordine_cliente = :id",
                                   {{"id", nuovo}}),
              "C1 NUOVO " + QDate::currentDate().toString("yyyy-MM-dd") + " 2026-09-30 nota true");
    EXPECT_EQ(db().scalar<QString>(
                  "SELECT string_agg(numero_riga || ':' || descrizione_riga || ':' || trim_scale(quantita) || ':'"
                  " || stato_riga || ':' || data_consegna_prevista || ':' || data_spedizione_prevista || ':'"
                  " || coalesce(id_offerta::text, '-') || coalesce(id_ddt_uscita::text, '-')"
                  " || coalesce(numero_riga_dipendenza_evasione::text, '-'), ' ' ORDER BY numero_riga)"
                  " FROM ordini_clienti_righe WHERE id_ordine_cliente = :id",
                  {{"id", nuovo}}),
              "1:evasa:3:0:2026-09-30:2026-09-30:--- 2:residuo:2:0:2026-09-30:2026-09-30:--- "
              "4:dipende:1:0:2026-09-30:2026-09-30:---");
    EXPECT_EQ(db().scalar<QString>("SELECT get_attributi_riga_ordine_stringa(:id, 1)", {{"id", nuovo}}), "A=1");
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM ordini_clienti_righe_attributi_valori"
                               " WHERE id_ordine_cliente = :id",
                               {{"id", nuovo}}),
              1);
    // A copy can be copied in turn, date and reference may be NULL, and the counter moves on by
    // one.
    EXPECT_EQ(db().scalar<int>("SELECT clona_ordine_cliente(:id, NULL, NULL)", {{"id", nuovo}}), atteso + 1);
    EXPECT_EQ(db().scalar<int>("SELECT clona_ordine_cliente(999, '2026-09-30', 'X')"), 0);
    // Order 500 and the two copies: the call for the unknown 999 stored nothing.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM ordini_clienti"), 3);
}

// "Clona Ordine" through the registered dialog, with the order number and
// the customer reference shown: a result above 1000 lands the window on the
// new order; cancelling leaves it where it was; the dialog is freed.
TEST_F(ClonaOrdineTest, ClonaOrdineDallaFinestra) {
    // Registrations come before the window is built, so the clone dialog is already known when its
    // action is checked for visibility.
    registraFinestreVendite();
    registroFinestre().registraFinestra(
        "TFormClonaOrdine", [](QWidget* owner) { return new ClonaOrdineRegistrato(owner); }, Apertura::M);
    ClonaOrdineRegistrato::chiamate.clear();
    TFormOrdiniCliente f;
    EXPECT_TRUE(f.actClonaOrdine->isVisible());
    f.ApriPerModifica({500});
    // 3 is below the 1000 limit, so it counts as a dialog result and not as an order number: the
    // window stays on 500.
    ClonaOrdineRegistrato::esito = [] { return 3; };
    f.actClonaOrdine->trigger();
    EXPECT_EQ(ClonaOrdineRegistrato::chiamate, QStringList{"500 VECCHIO"});
    EXPECT_EQ(f.Dati().id().toInt(), 500);

    // This time the call makes a real copy and returns its number, which is far above 1000 and is
    // where the window must land.
    ClonaOrdineRegistrato::esito = [this] {
        return db().scalar<int>("SELECT clona_ordine_cliente(500, current_date, 'NUOVO')");
    };
    f.actClonaOrdine->trigger();
    // The lambda captures this test object while `esito` is static and would outlive it, so it is
    // dropped as soon as it has been used.
    ClonaOrdineRegistrato::esito = nullptr;
    const int nuovo = QDate::currentDate().year() * 100000 + 1;
    EXPECT_EQ(f.Dati().id().toInt(), nuovo);
    EXPECT_EQ(f.editRiferimentoOrdineCliente->text(), "NUOVO");
    EXPECT_TRUE(f.findChildren<ClonaOrdineRegistrato*>().isEmpty());   // freed
}

// Windows of other parts of the program: shown when registered, opened on
// their record; the delivery note keeps to one window at a time.
TEST_F(OrdiniCollegatiTest, FinestreCollegateDalRegistro) {
    // Stands in for all three windows. It notes the record it was asked to open and does not call
    // the base method, so no record needs to exist.
    struct Finestra : TFormGestione {
        using TFormGestione::TFormGestione;
        QString campo;
        QVariant valore;
        // Starts at -1, so the 1 checked below can only come from a call.
        int indice = -1;
        void PosizionaSuRecord(const QString& c, const QVariant& v, int i) override {
            campo = c;
            valore = v;
            indice = i;
        }
    };
    // The three names share one factory; the registry tells them apart by the name they are opened
    // with.
    for (const char* classe : {"TFormClienti", "TFormArticoli", "TFormDDTUscita"})
        registroFinestre().registraFinestra(classe, [](QWidget* owner) { return new Finestra(owner); }, Apertura::A);
    registroFinestre().impostaIstanzaUnica("TFormDDTUscita");
    TFormOrdiniCliente f;
    f.show();
    // No planning window is registered here, so its buttons stay hidden. The window is shown first
    // because isVisible is false for any child of a hidden window, and the check would then prove
    // nothing.
    EXPECT_FALSE(f.btnPianificazione->isVisible());
    EXPECT_FALSE(f.btnStampaPianificazioneOrdini->isVisible());
    KvaRowSetModel* m = f.gridRighe->modello();
    EXPECT_TRUE(m->colonna(m->colonnaDi("link")).visibile);
    f.actNuovo->trigger();
    f.ImpostaCliente("C1");
    QAction* cliente = f.editCodiceCliente->findChild<QAction*>("btnApriCliente");
    ASSERT_NE(cliente, nullptr);
    cliente->trigger();
    // The latest open window of that name, or null. The cast holds because the names asked for
    // here were registered above with Finestra.
    auto aperta = [](const QString& classe) {
        const QList<QWidget*> w = registroFinestre().aperte(classe);
        return w.isEmpty() ? nullptr : static_cast<Finestra*>(w.last());
    };
    ASSERT_NE(aperta("TFormClienti"), nullptr);
    EXPECT_EQ(aperta("TFormClienti")->valore.toString(), "C1");
    EXPECT_EQ(aperta("TFormClienti")->indice, 1);

    PayloadRegistro p;
    p.registro = f.FrameRegistroSpallaArticoli->objectName();
    p.righe << RigaRegistro{{"A2"}, {{"codice_articolo", "A2"}, {"articolo_con_dipendenza_in_ordine", false}}};
    ASSERT_TRUE(f.rilascioRighe(p));
    // The link cell opens the article of the clicked line: A2, found by codice_articolo.
    clicCella(f, 0, "link");
    ASSERT_NE(aperta("TFormArticoli"), nullptr);
    EXPECT_EQ(aperta("TFormArticoli")->campo, "codice_articolo");
    EXPECT_EQ(aperta("TFormArticoli")->valore.toString(), "A2");

    // The first call opens the window on 5. The second finds it open, returns null with a message,
    // and does not move it to 6, as the last check shows.
    ASSERT_NE(f.ApriFinestraCollegata("TFormDDTUscita", "id_ddt_uscita", 5), nullptr);
    EXPECT_EQ(f.ApriFinestraCollegata("TFormDDTUscita", "id_ddt_uscita", 6), nullptr);
    EXPECT_EQ(ultimoMessaggio(), "Attenzione!\rForm già aperta");
    EXPECT_EQ(aperta("TFormDDTUscita")->valore.toInt(), 5);
}

}  // namespace

#include "OrdiniOfferteAttributiCollegamentiTest.moc"
