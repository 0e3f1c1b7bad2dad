#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/KvaRowSetModel.h"
#include "core/grid/MimeRegistro.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "sales/ordini/TFormOrdiniCliente.h"
#include "support/DbTest.h"
#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace Dlg = KvaMessageDialog;

namespace {

class FormOrdiniTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        db().execScript(
            "INSERT INTO termini_pagamento (codice_termine_pagamento) VALUES ('30GG');"
            "INSERT INTO termini_pagamento (codice_termine_pagamento, prevede_acconto) VALUES ('ACC', true);"
            "INSERT INTO causali (codice_causale, descrizione_causale, carico_scarico, attivo_passivo)"
            "  VALUES ('VEN', 'Vendita', 'S', 'A');"
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, codice_unita_misura)"
            "  VALUES ('A1', 'Vite M6', 'MP', 'PZ');"
            "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, cliente, soggetto_attivo,"
            "  codice_termine_pagamento, affidamento, partite_aperte, saldo_cliente)"
            "  VALUES ('C1', 'Alfa Srl', true, true, '30GG', 1000, 800, 300), ('C2', 'Beta', true, true, '30GG', 0, 0, "
            "0);"
            "INSERT INTO clienti_fornitori_indirizzi (codice_soggetto, seriale_indirizzi, flag_indirizzo_fiscale,"
            "  indirizzo) VALUES ('C1', 12, true, 'Sede'), ('C2', 13, true, 'Sede B');");
    }
    void TearDown() override {
        registroFinestre().azzera();
        DbTest::TearDown();
    }

    PayloadRegistro articolo(TFormOrdiniCliente& f, const QString& codice) {
        PayloadRegistro p;
        p.registro = f.FrameRegistroSpallaArticoli->objectName();
        p.campiChiave = {"codice_articolo"};
        p.righe << RigaRegistro{{codice},
                                {{"codice_articolo", codice},
                                 {"descrizione_articolo", "Vite M6"},
                                 {"codice_unita_misura", "PZ"},
                                 {"articolo_con_dipendenza_in_ordine", false}}};
        return p;
    }
    PayloadRegistro cliente(TFormOrdiniCliente& f, const QString& codice) {
        PayloadRegistro p;
        p.registro = f.FrameRegistroSpallaClienti->objectName();
        p.campiChiave = {"codice_soggetto"};
        p.righe << RigaRegistro{{codice}, {{"codice_soggetto", codice}, {"nome_soggetto", "x"}}};
        return p;
    }
    // A new order for C1 with one line of A1 x 2, not saved.
    void nuovoOrdine(TFormOrdiniCliente& f) {
        f.actNuovo->trigger();
        risposte().push(Dlg::Ok);   // the exposure warning
        ASSERT_TRUE(f.rilascioCliente(cliente(f, "C1")));
        f.Dati().testata.setValue(0, "codice_causale", "VEN");
        ASSERT_TRUE(f.rilascioRighe(articolo(f, "A1")));
        f.quantitaDigitata(0, 2);
    }
    QString ultimoMessaggio() const {
        return risposte().richieste().isEmpty() ? QString() : risposte().richieste().last().testo;
    }
};

TEST_F(FormOrdiniTest, NuovoOrdineSalvatoConAvvisoDiEsposizione) {
    TFormOrdiniCliente f;
    nuovoOrdine(f);
    EXPECT_TRUE(risposte().richieste().first().testo.contains("Esposizione € 1100"));
    EXPECT_EQ(f.Stato(), fgInEdit);
    f.actSalva->trigger();
    EXPECT_EQ(f.Stato(), fgIniziale) << ultimoMessaggio().toStdString();
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM ordini_clienti_righe"), 1);
    EXPECT_EQ(db().scalar<QString>("SELECT codice_soggetto FROM ordini_clienti"), "C1");
    EXPECT_TRUE(f.windowTitle().startsWith("Ordine Cliente: "));
}

TEST_F(FormOrdiniTest, RifiutoLasciaLaFinestraModificataECondizioniInVista) {
    TFormOrdiniCliente f;
    f.actNuovo->trigger();
    risposte().push(Dlg::Ok);
    f.rilascioCliente(cliente(f, "C1"));
    f.actSalva->trigger();
    EXPECT_EQ(ultimoMessaggio(), "Attenzione! Impossibile salvare l'Ordine senza righe");
    EXPECT_TRUE(f.DatiModificati());

    f.rilascioRighe(articolo(f, "A1"));
    f.quantitaDigitata(0, 1);
    f.Dati().testata.setValue(0, "termini_pagamento", "ACC");
    f.ImpostaPannelliCondizioni("ACC");
    f.Dati().testata.setValue(0, "acconto_percentuale", 20);
    f.actSalva->trigger();
    EXPECT_EQ(ultimoMessaggio(),
              "Condizioni Concordate: E' necessario specificare il metodo di richiamo dell'acconto.");
    EXPECT_TRUE(f.DatiModificati());
    EXPECT_FALSE(f.dpPieDipagina->isHidden());
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM ordini_clienti"), 0);
}

TEST_F(FormOrdiniTest, ClienteTrascinatoRifiutatoConRigheEvaseAncheInVistaStandard) {
    TFormOrdiniCliente f;
    nuovoOrdine(f);
    f.actSalva->trigger();
    const QVariant id = f.Dati().id();
    db().exec("UPDATE ordini_clienti_righe SET stato_riga = 1");
    f.PosizionaSuRecord("id_ordine_cliente", id, 1);
    EXPECT_EQ(f.editTipologia->currentIndex(), 1);
    f.rbOrdineOriginale->click();
    EXPECT_FALSE(f.vistaDettagliAttiva());
    EXPECT_FALSE(f.rilascioCliente(cliente(f, "C2")));
    EXPECT_EQ(f.Dati().testata.at(0, "codice_soggetto").asString(), "C1");
}

TEST_F(FormOrdiniTest, AzioniDiRigaEModificabilita) {
    TFormOrdiniCliente f;
    nuovoOrdine(f);
    f.actSalva->trigger();
    db().exec("INSERT INTO ddt_uscita (id_ddt_uscita) VALUES (5)");
    db().exec("UPDATE ordini_clienti_righe SET stato_riga = 1, id_ddt_uscita = 5");
    f.ApriPerModifica({f.Dati().id()});
    f.rbTutteRighe->click();
    f.gridRighe->impostaRigaCorrente(0);
    f.FrameNavBarGrigliaRighe->nbiAusiliario[1]->trigger();   // "Annulla Riga"
    EXPECT_EQ(ultimoMessaggio(),
              "Operazione non riuscita:\resistono documenti di trasporto relativi alla riga di ordine!");
    EXPECT_EQ(f.Dati().righe.at(0, "stato_riga").asInteger(), 1);
    EXPECT_FALSE(f.DatiModificati());

    db().exec("UPDATE ordini_clienti_righe SET stato_riga = 3, id_ddt_uscita = NULL");
    f.ApriPerModifica({f.Dati().id()});
    f.rbTutteRighe->click();
    KvaRowSetModel* m = f.gridRighe->modello();
    EXPECT_TRUE(m->cellaModificabile(0, m->colonnaDi("prezzo_unitario")));
    EXPECT_FALSE(m->cellaModificabile(0, m->colonnaDi("quantita")));
    f.gridRighe->impostaRigaCorrente(0);
    f.FrameNavBarGrigliaRighe->nbiAusiliario[2]->trigger();   // "Riattiva Riga": nothing
    EXPECT_EQ(f.Dati().righe.at(0, "stato_riga").asInteger(), 3);
}

TEST_F(FormOrdiniTest, EliminaConLegamiDiPianificazioneChiedeEPoiTogliTutto) {
    TFormOrdiniCliente f;
    nuovoOrdine(f);
    f.actSalva->trigger();
    const QVariant id = f.Dati().id();
    db().exec("INSERT INTO legami_pianificazione (id_ppp, id_ordine_cliente, numero_riga, livello_legame)"
              " VALUES (NULL, :id, 1, 0)",
              {{"id", id}});
    risposte().azzera();
    risposte().push(Dlg::Si);
    risposte().push(Dlg::No);
    f.actElimina->trigger();
    EXPECT_EQ(ultimoMessaggio(), "Eliminare ordine collegato a Commessa Pianificata?");
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM ordini_clienti"), 1);
    risposte().push(Dlg::Si);
    risposte().push(Dlg::Si);
    f.actElimina->trigger();
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM ordini_clienti"), 0);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM legami_pianificazione"), 0);
}

TEST_F(FormOrdiniTest, RegistriFiltratiPerClienteConCodiceLegato) {
    db().execScript(
        "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, cliente, soggetto_attivo)"
        "  VALUES ('O''K', 'Apostrofo', true, true);"
        "INSERT INTO clienti_fornitori_indirizzi (codice_soggetto, seriale_indirizzi, flag_indirizzo_fiscale)"
        "  VALUES ('O''K', 14, true);"
        "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, proprietario_articolo)"
        "  VALUES ('PROPRIO', 'Del cliente', 'MAN', 'O''K');");
    TFormOrdiniCliente f;
    f.actNuovo->trigger();
    ASSERT_TRUE(f.rilascioCliente(cliente(f, "O'K")));
    TFrameRegistroSpalla* articoli = f.FrameRegistroSpallaArticoli;
    articoli->CompletaCaricamento();
    ASSERT_EQ(articoli->GetQueryRegistro().rowCount(), 1);
    EXPECT_EQ(articoli->GetQueryRegistro().at(0, "codice_articolo").asString(), "PROPRIO");
    EXPECT_EQ(f.Dati().testata.at(0, "seriale_indirizzo_destinazione").asInteger(), 14);
}

}  // namespace
