#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/TMDPrincipale.h"
#include "db/Errors.h"
#include "masterdata/clienti/Clienti.h"
#include "masterdata/RegistrazioniAnagrafiche.h"
#include "masterdata/clienti/TFormClienti.h"
#include "support/DbTest.h"
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <gtest/gtest.h>
#include <memory>

namespace Dlg = KvaMessageDialog;

namespace {

class TFormClientiTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        risposte().azzera();
        // Lookups: terms, methods, an exemption code, one needing a period, a
        // price list valid today and one expired.
        db().execScript(
            "INSERT INTO termini_pagamento (codice_termine_pagamento) VALUES ('30GG');"
            "INSERT INTO modalita_pagamenti (codice_modalita_pagamento, descrizione_modalita_pagamento)"
            "  VALUES ('BB', 'Bonifico');"
            "INSERT INTO codici_iva (codice_iva, descrizione_iva, esenzione, data_esenzione) VALUES"
            "  ('E8', 'Esente art. 8', true, false), ('P9', 'Con periodo', false, true);"
            "INSERT INTO listini (codice_listino, revisione_listino, descrizione_listino, validita_dal, validita_al,"
            "  listino_default) VALUES ('LV', 1, 'Valido', current_date - 10, current_date + 10, true),"
            "  ('LS', 1, 'Scaduto', current_date - 100, current_date - 10, false);"
            "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, cliente, fornitore, soggetto_attivo,"
            "  codice_termine_pagamento, codice_modalita_pagamento, codice_listino)"
            "  VALUES ('C1', 'Alfa', true, false, true, '30GG', 'BB', 'LV'),"
            "         ('C2', 'Beta', true, true, true, '30GG', 'BB', 'LV');"
            "INSERT INTO clienti_fornitori_indirizzi (codice_soggetto, seriale_indirizzi, flag_indirizzo_fiscale,"
            "  tipo_indirizzo) VALUES ('C2', 701, true, 'SEDE LEGALE');"
            "INSERT INTO clienti_fornitori_contatti (codice_soggetto, contatto, seriale_indirizzi)"
            "  VALUES ('C2', 'Bianchi', 701);");
    }
    void TearDown() override {
        registroFinestre().azzera();
        DbTest::TearDown();
    }

    std::unique_ptr<TFormClienti> finestra(const char* codice = nullptr) {
        auto f = std::make_unique<TFormClienti>();
        f->setAttribute(Qt::WA_DeleteOnClose, false);
        if (codice) f->ApriPerModifica({QString(codice)});
        return f;
    }

    QStringList messaggi() const {
        QStringList t;
        for (const RichiestaDialogo& r : risposte().richieste())
            if (r.genere == "messaggio") t << r.testo;
        return t;
    }

    static void scegli(QComboBox* c, const char* codice) {
        const int i = c->findData(QString(codice));
        ASSERT_GE(i, 0) << codice;
        c->setCurrentIndex(i);
    }
    static void scrivi(QLineEdit* e, const QString& testo) {
        e->setText(testo);
        emit e->editingFinished();
    }
    qint64 conta(TestoSql sql) { return db().scalar<qint64>(sql); }
};

}  // namespace

TEST(ClientiRegole, ScontoTotaleInCascataEsatto) {
    struct Caso { const char* s1; const char* s2; const char* s3; const char* s4; const char* atteso; };
    for (auto [s1, s2, s3, s4, atteso] : {Caso{"10", "10", "10", "10", "34.39"}, {"10", "10", "0", "0", "19"},
                                          {"0", "0", "0", "0", "0"}, {"50", "50", "50", "50", "93.75"},
                                          {"12.5", "0", "0", "0", "12.5"}}) {
        EXPECT_EQ(clienti::scontoTotale(Decimal(s1), Decimal(s2), Decimal(s3), Decimal(s4)).toString(), atteso)
            << s1 << " " << s2 << " " << s3 << " " << s4;
    }
}

TEST_F(TFormClientiTest, NuovoClienteHaIDefaultELaSedeLegale) {
    auto f = finestra();
    ASSERT_TRUE(f->actNuovoExecute());
    EXPECT_EQ(f->Stato(), fgAfterInsert);
    EXPECT_EQ(f->windowTitle(), "Cliente: Nuovo");
    const RowSet& c = f->Dati().cliente;
    EXPECT_TRUE(c.at(0, "cliente").asBoolean());
    EXPECT_FALSE(c.at(0, "fornitore").asBoolean());
    EXPECT_TRUE(c.at(0, "soggetto_attivo").asBoolean());
    EXPECT_EQ(c.at(0, "prefisso_piva").asString(), "IT");
    // The default list sorts first.
    EXPECT_EQ(c.at(0, "codice_listino").asString(), "LV");
    ASSERT_EQ(f->Dati().indirizzi.rowCount(), 1);
    EXPECT_EQ(f->Dati().indirizzi.at(0, "tipo_indirizzo").asString(), "SEDE LEGALE");
    EXPECT_TRUE(f->Dati().indirizzi.at(0, "flag_indirizzo_fiscale").asBoolean());
    EXPECT_FALSE(f->cbScegliPosizioneIva->isChecked());
    EXPECT_EQ(f->editScontoTotale->text(), "0");
}

TEST_F(TFormClientiTest, ControlliDelSalvataggioNellOrdineConLAvvisoDelListinoPrima) {
    auto f = finestra();
    ASSERT_TRUE(f->actNuovoExecute());
    scrivi(f->editCodiceCliente, "N1");
    scrivi(f->editRagioneSociale, "Nuovo Spa");
    scegli(f->comboListino, "LS");
    f->cbScegliPosizioneIva->click();
    f->actSalva->trigger();
    EXPECT_EQ(messaggi(),
              (QStringList{clienti::AvvisoListinoNonValido, "Errore: Inserire il codice iva per il cliente"}));

    scegli(f->comboListino, "LV");
    f->cbScegliPosizioneIva->click();   // unticked again
    risposte().azzera();
    f->actSalva->trigger();
    EXPECT_EQ(messaggi(), QStringList{"Errore: Inserire i termini di pagamento per il cliente"});

    scegli(f->comboTerminiPagamento, "30GG");
    risposte().azzera();
    f->actSalva->trigger();
    EXPECT_EQ(messaggi(), QStringList{"Errore: Inserire le modalita' di pagamento per il cliente"});
    EXPECT_EQ(conta("SELECT count(*) FROM clienti_fornitori WHERE codice_soggetto='N1'"), 0);

    // A code needing a period wants both dates.
    scegli(f->comboModalitaPagamento, "BB");
    f->cbScegliPosizioneIva->click();
    scegli(f->comboCodiceIva, "P9");
    f->scegliCodiceIva(QString("P9"));
    risposte().azzera();
    f->actSalva->trigger();
    EXPECT_EQ(messaggi(),
              QStringList{"Errore: Inserire la data inizio e fine validità per il codice iva selezionato"});
}

TEST_F(TFormClientiTest, PosizioneIvaEsenteSalvaNonSoggettoIvaEToltaLaCancella) {
    auto f = finestra("C1");
    EXPECT_EQ(f->windowTitle(), "Cliente: C1 Alfa");
    f->cbScegliPosizioneIva->click();
    scegli(f->comboCodiceIva, "E8");
    f->scegliCodiceIva(QString("E8"));
    EXPECT_EQ(f->editDescrizioneIva->text(), "Esente art. 8");
    f->actSalva->trigger();
    EXPECT_EQ(messaggi(), QStringList{});
    EXPECT_EQ(conta("SELECT count(*) FROM clienti_fornitori WHERE codice_soggetto='C1' AND non_soggetto_iva"
                    " AND codice_esenzione='E8' AND descrizione_esenzione='Esente art. 8'"),
              1);
    EXPECT_EQ(f->Stato(), fgIniziale);

    f->cbScegliPosizioneIva->click();
    f->actSalva->trigger();
    EXPECT_EQ(conta("SELECT count(*) FROM clienti_fornitori WHERE codice_soggetto='C1' AND NOT non_soggetto_iva"
                    " AND codice_esenzione IS NULL AND descrizione_esenzione IS NULL"),
              1);
}

TEST_F(TFormClientiTest, InattivoConRigaDOrdineApertaNonSiSalva) {
    db().execScript("INSERT INTO ordini_clienti (id_ordine_cliente, codice_soggetto) VALUES (1, 'C1');"
                    "INSERT INTO ordini_clienti_righe (id_ordine_cliente, numero_riga, stato_riga) VALUES (1, 1, 0);");
    auto f = finestra("C1");
    f->cbSoggettoAttivo->click();
    f->actSalva->trigger();
    EXPECT_EQ(messaggi(), QStringList{"Il Soggetto ha Ordini Cliente Attivi"});
    EXPECT_TRUE(f->DatiModificati());
    EXPECT_EQ(conta("SELECT count(*) FROM clienti_fornitori WHERE codice_soggetto='C1' AND soggetto_attivo"), 1);
}

TEST_F(TFormClientiTest, ScontoTotaleMostrato) {
    auto f = finestra("C1");
    for (QLineEdit* e : {f->editSconto1, f->editSconto2, f->editSconto3, f->editSconto4}) scrivi(e, "10");
    f->btnCalcolaSconto->click();
    EXPECT_EQ(f->editScontoTotale->text(), "34.39");
    scrivi(f->editSconto3, "0");
    scrivi(f->editSconto4, "0");
    f->btnCalcolaSconto->click();
    EXPECT_EQ(f->editScontoTotale->text(), "19");
}

TEST_F(TFormClientiTest, ContattoRinominatoESalvataggioDiSediEBanche) {
    auto f = finestra("C2");
    ASSERT_EQ(f->Dati().contatti.rowCount(), 1);
    scrivi(f->editContatto, "Bianchini");
    f->nuovoIndirizzo();
    scrivi(f->editCitta, "Lodi");
    f->nuovaBanca();
    f->Dati().banche.setValue(0, "abi", "01234");
    f->Dati().banche.setValue(0, "cab", "56789");
    f->actSalva->trigger();
    EXPECT_EQ(messaggi(), QStringList{});
    EXPECT_EQ(conta("SELECT count(*) FROM clienti_fornitori_contatti WHERE codice_soggetto='C2'"), 1);
    EXPECT_EQ(conta("SELECT count(*) FROM clienti_fornitori_contatti WHERE contatto='Bianchini'"), 1);
    EXPECT_EQ(conta("SELECT count(*) FROM clienti_fornitori_indirizzi WHERE codice_soggetto='C2'"), 2);
    EXPECT_EQ(conta("SELECT count(*) FROM banche_x_clienti_fornitori WHERE codice_soggetto='C2'"
                    " AND default_cliente AND NOT default_fornitore AND NOT obsoleta"),
              1);
    // The registered site stays: deleting it is refused.
    f->gridIndirizzi->impostaRigaCorrente(0);
    risposte().azzera();
    EXPECT_FALSE(f->eliminaIndirizzo());
    EXPECT_EQ(messaggi(), QStringList{"Impossibile eliminare la sede legale"});
}

TEST_F(TFormClientiTest, EliminareUnClienteCheEAncheFornitoreTogliSoloIlRuolo) {
    auto f = finestra("C2");
    risposte().push(Dlg::Si);
    EXPECT_TRUE(f->actEliminaExecute());
    EXPECT_EQ(conta("SELECT count(*) FROM clienti_fornitori WHERE codice_soggetto='C2' AND NOT cliente AND fornitore"),
              1);
    EXPECT_EQ(conta("SELECT count(*) FROM clienti_fornitori_contatti WHERE codice_soggetto='C2'"), 1);

    auto g = finestra("C1");
    risposte().push(Dlg::Si);
    EXPECT_TRUE(g->actEliminaExecute());
    EXPECT_EQ(conta("SELECT count(*) FROM clienti_fornitori WHERE codice_soggetto='C1'"), 0);
}

TEST_F(TFormClientiTest, EliminazioneRifiutataMostraIlMessaggioDelCliente) {
    db().execScript("INSERT INTO ordini_clienti (id_ordine_cliente, codice_soggetto) VALUES (1, 'C1');");
    auto f = finestra("C1");
    risposte().push(Dlg::Si);
    EXPECT_TRUE(f->actEliminaExecute());
    const QStringList m = messaggi();
    ASSERT_FALSE(m.isEmpty());
    EXPECT_TRUE(m.last().startsWith(clienti::MessaggioEliminazione)) << m.last().toStdString();
    EXPECT_EQ(conta("SELECT count(*) FROM clienti_fornitori WHERE codice_soggetto='C1'"), 1);
}

TEST_F(TFormClientiTest, RegistrataPerIlMenuPrincipale) {
    registraFinestreAnagrafiche();
    EXPECT_TRUE(registroFinestre().haFinestra("TFormClienti"));
}
