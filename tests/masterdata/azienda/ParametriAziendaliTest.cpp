#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "db/Errors.h"
#include "masterdata/azienda/ParametriAziendali.h"
#include "masterdata/azienda/TFrameParametriAziendali.h"
#include "support/DbTest.h"
#include "support/SessioneInAttesa.h"
#include <QCheckBox>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class ParametriAziendaliTest : public DbTest {
protected:
    // The company window's save as far as this page goes: the parameters
    // row, then the counters, under the company code `codice`.
    void salva(TFrameParametriAziendali& f, const QString& codice) {
        gestione::SalvataggioGestione s;
        s.impostaChiave("codice_soggetto", [codice] { return QVariant(codice); }, nullptr);
        s.aggiungi(f.parteParametri());
        s.aggiungi(f.parteSalvataggio());
        s.salva(db());
    }
    void contatori(const char* righe) {
        db().execScript(SqlDinamico(QString::fromLatin1("INSERT INTO parametri_contatori"
                                                        " (anno, id_ordine_cliente, numero_scontrino) VALUES ") +
                                    QString::fromLatin1(righe)));
    }
    void modificaCella(TFrameParametriAziendali& f, int riga, const QString& campo, const QVariant& valore) {
        KvaRowSetModel* m = f.gridContatori->modello();
        ASSERT_TRUE(m->impostaValore(riga, m->colonnaDi(campo), valore)) << campo.toStdString();
    }
    qint64 prossimo(const char* contatore, int anno) {
        return db().scalar<qint64>("SELECT get_next_id(:c, :a)", {{"c", QString::fromLatin1(contatore)}, {"a", anno}});
    }
    int righeParametri() { return db().scalar<int>("SELECT count(*) FROM parametri_aziendali"); }
};

TEST_F(ParametriAziendaliTest, ContatoriModificatiDecidonoIlProssimoNumeroDelloroAnno) {
    contatori("(2024, 7, 3), (2025, 12, 0)");
    TFrameParametriAziendali f;
    int avvisi = 0;
    f.impostaAvvisoModifica([&] { ++avvisi; });
    f.caricaPer({{"codice_soggetto", "AZ1"}});
    ASSERT_EQ(f.contatori().rowCount(), 2);

    modificaCella(f, 1, "id_ordine_cliente", 41);      // numbering taken over from another system
    modificaCella(f, 1, "numero_scontrino", 500);
    f.navBarContatori->nbiAggiungiClick();             // a new year
    modificaCella(f, 2, "anno", 2026);
    modificaCella(f, 2, "id_commessa", 9);
    EXPECT_GT(avvisi, 0);
    EXPECT_TRUE(f.modificato());
    salva(f, "AZ1");
    EXPECT_FALSE(f.modificato());

    struct Caso { const char* contatore; int anno; qint64 atteso; };
    for (auto [contatore, anno, atteso] : {Caso{"id_ordine_cliente", 2025, 202500042},
                                           {"numero_scontrino", 2025, 202500501},
                                           {"id_commessa", 2026, 202600010},
                                           {"id_ordine_cliente", 2024, 202400008}}) {
        EXPECT_EQ(prossimo(contatore, anno), atteso) << contatore << " " << anno;
    }
}

// The window's copy of the counters grows old while other stations number
// their documents. Its save writes only the counters the user changed, so an
// invoice issued meanwhile keeps its number behind it; a counter the user
// changed must still hold what the window read, otherwise the save is
// refused, names it, and writes nothing.
TEST_F(ParametriAziendaliTest, SalvataggioScriveSoloIContatoriCambiatiDallUtente) {
    contatori("(2025, 12, 0)");
    db().exec("UPDATE parametri_contatori SET id_fattura_vendita = 18 WHERE anno = 2025");
    TFrameParametriAziendali f;
    f.caricaPer({{"codice_soggetto", "AZ1"}});
    auto stazione = altraConnessione();
    ASSERT_EQ(stazione->scalar<qint64>("SELECT get_next_id('id_fattura_vendita', 2025)"), 202500019);

    // Another counter of the same year changed: the invoice counter stays where the other station left it.
    modificaCella(f, 0, "id_ordine_cliente", 41);
    salva(f, "AZ1");
    EXPECT_EQ(prossimo("id_ordine_cliente", 2025), 202500042);
    EXPECT_EQ(prossimo("id_fattura_vendita", 2025), 202500020);

    // The invoice counter itself, changed on a copy that read 18: refused.
    const auto rifiuto = [&](const char* campo, int valore) -> QString {
        modificaCella(f, 0, campo, valore);
        try {
            salva(f, "AZ1");
        } catch (const EKvaValidation& e) {
            EXPECT_FALSE(db().inTransaction());
            EXPECT_TRUE(f.modificato());
            return e.messaggio();
        }
        return {};
    };
    EXPECT_EQ(rifiuto("id_fattura_vendita", 25),
              "Attenzione: il contatore \"Fatture Vendita\" dell'anno 2025 è stato cambiato da un'altra postazione"
              " (ora 20, letto 18): annullare le modifiche, rileggere i contatori (F5)"
              " e ripetere la modifica");
    EXPECT_EQ(prossimo("id_fattura_vendita", 2025), 202500021);
    // A counter with gaps alike (an order numbered after the window read 42).
    EXPECT_EQ(rifiuto("id_ordine_cliente", 60),
              "Attenzione: il contatore \"Ordini Cliente\" dell'anno 2025 è stato cambiato da un'altra postazione"
              " (ora 42, letto 41): annullare le modifiche, rileggere i contatori (F5)"
              " e ripetere la modifica");
    EXPECT_EQ(prossimo("id_ordine_cliente", 2025), 202500043);

    // Read again, the change goes through.
    f.ricaricaContatori();
    modificaCella(f, 0, "id_fattura_vendita", 30);
    salva(f, "AZ1");
    EXPECT_EQ(prossimo("id_fattura_vendita", 2025), 202500031);

    // A year renamed takes its counters as they stand, not as the copy read them.
    modificaCella(f, 0, "anno", 2027);
    salva(f, "AZ1");
    EXPECT_EQ(prossimo("id_fattura_vendita", 2027), 202700032);
    EXPECT_EQ(prossimo("id_ordine_cliente", 2027), 202700044);
}

// The other station's draw not yet committed when the window saves its
// change of the same counter: the save waits for it, then finds the counter
// moved on and is refused.
TEST_F(ParametriAziendaliTest, ContatoreCambiatoMentreUnAltraStazioneNumeraAttendeERifiuta) {
    contatori("(2025, 12, 0)");
    db().exec("UPDATE parametri_contatori SET id_fattura_vendita = 18 WHERE anno = 2025");
    TFrameParametriAziendali f;
    f.caricaPer({{"codice_soggetto", "AZ1"}});
    modificaCella(f, 0, "id_fattura_vendita", 25);

    auto stazione = altraConnessione();
    UnitOfWork altra(*stazione);
    ASSERT_EQ(stazione->scalar<qint64>("SELECT get_next_id('id_fattura_vendita', 2025)"), 202500019);
    auto osservatore = altraConnessione();
    // The counters' part alone runs on our station's thread: no widget is touched there.
    gestione::SalvataggioGestione s;
    s.impostaChiave("codice_soggetto", [] { return QVariant("AZ1"); }, nullptr);
    s.aggiungi(f.parteSalvataggio());
    const auto esito = dopoLAltraStazione(db(), *osservatore, altra, [&] { s.salva(db()); });
    EXPECT_TRUE(esito.inAttesa);
    EXPECT_EQ(esito.messaggio(),
              "Attenzione: il contatore \"Fatture Vendita\" dell'anno 2025 è stato cambiato da un'altra postazione"
              " (ora 19, letto 18): annullare le modifiche, rileggere i contatori (F5)"
              " e ripetere la modifica");
    EXPECT_FALSE(db().inTransaction());
    EXPECT_EQ(prossimo("id_fattura_vendita", 2025), 202500020);
}

TEST_F(ParametriAziendaliTest, TabellaVuotaLaPrimaModificaAvviaLaRigaDellAzienda) {
    TFrameParametriAziendali f;
    f.caricaPer({{"codice_soggetto", "AZ1"}});
    ASSERT_EQ(f.parametri().rowCount(), 1);   // blank, so the header's editors have a row
    EXPECT_FALSE(f.modificato());
    salva(f, "AZ1");
    EXPECT_EQ(righeParametri(), 0);           // an untouched blank row is never stored

    f.chkGestioneNC->click();
    f.parametri().setValue(0, "codice_regime_fiscale", "RF01");   // chosen in the company header
    EXPECT_TRUE(f.modificato());
    salva(f, "AZ1");
    EXPECT_EQ(db().scalar<QString>("SELECT codice_soggetto FROM parametri_aziendali"), "AZ1");
    EXPECT_TRUE(db().scalar<bool>("SELECT gestione_nc FROM parametri_aziendali"));
    EXPECT_EQ(db().scalar<QString>("SELECT codice_regime_fiscale FROM parametri_aziendali"), "RF01");
    EXPECT_FALSE(f.modificato());

    // Saved, the switch reaches the data module without a new login.
    md().GestioneNC = false;
    f.applicaAlModuloDati();
    EXPECT_TRUE(md().GestioneNC);
    EXPECT_FALSE(md().GestioneSN);

    // The same row is updated from now on.
    f.chkSnCreatiInProduzione->click();
    salva(f, "AZ1");
    EXPECT_EQ(righeParametri(), 1);
    EXPECT_TRUE(db().scalar<bool>("SELECT sn_creati_in_produzione FROM parametri_aziendali"));
}

TEST_F(ParametriAziendaliTest, AnnoDigitatoSuTabellaVuotaSalvaNonConformitaSpenta) {
    TFrameParametriAziendali f;
    f.caricaPer({{"codice_soggetto", "AZ1"}});
    QTest::keyClicks(f.editAnnoEsercizio, "2025");   // still in the editor when saving
    QTest::keyClicks(f.editSogliaQualificazioneFornitori, "7,5");
    salva(f, "AZ1");
    EXPECT_EQ(db().scalar<int>("SELECT anno_esercizio FROM parametri_aziendali WHERE codice_soggetto = 'AZ1'"), 2025);
    EXPECT_EQ(db().scalar<QString>("SELECT soglia_qualificazione_fornitori::text FROM parametri_aziendali"), "7.5");
    EXPECT_FALSE(db().scalar<bool>("SELECT gestione_nc IS NULL FROM parametri_aziendali"));
    EXPECT_FALSE(db().scalar<bool>("SELECT gestione_nc FROM parametri_aziendali"));
    EXPECT_EQ(f.annoEsercizio(), 2025);
}

TEST_F(ParametriAziendaliTest, AziendaRinominataPortaConSeIParametri) {
    db().exec("INSERT INTO parametri_aziendali (codice_soggetto, anno_esercizio, gestione_nc) VALUES ('OLD', 2024, true)");
    TFrameParametriAziendali f;
    f.caricaPer({{"codice_soggetto", "OLD"}});
    EXPECT_FALSE(f.modificato());
    salva(f, "OLD");   // nothing to write
    salva(f, "NEW");
    EXPECT_EQ(db().scalar<QString>("SELECT codice_soggetto || anno_esercizio || gestione_nc FROM parametri_aziendali"),
              "NEW2024true");
    // The row now is stored under the new code: a later change finds it.
    f.chkGestioneNC->click();
    salva(f, "NEW");
    EXPECT_FALSE(db().scalar<bool>("SELECT gestione_nc FROM parametri_aziendali WHERE codice_soggetto = 'NEW'"));
}

TEST_F(ParametriAziendaliTest, SalvataggioRifiutatoLasciaTuttoInSospeso) {
    db().exec("INSERT INTO parametri_aziendali (codice_soggetto, gestione_nc) VALUES ('OLD', false)");
    contatori("(2024, 7, 3)");
    TFrameParametriAziendali f;
    f.caricaPer({{"codice_soggetto", "OLD"}});
    modificaCella(f, 0, "id_ordine_cliente", 20);
    f.navBarContatori->nbiAggiungiClick();            // a year without `anno`: refused by the database
    EXPECT_THROW(salva(f, "NEW"), EDatabaseError);

    EXPECT_EQ(db().scalar<QString>("SELECT codice_soggetto FROM parametri_aziendali"), "OLD");
    EXPECT_EQ(db().scalar<int>("SELECT id_ordine_cliente FROM parametri_contatori WHERE anno = 2024"), 7);
    EXPECT_EQ(f.parametri().at(0, "codice_soggetto").asString(), "OLD");
    EXPECT_EQ(f.contatori().rowCount(), 2);
    EXPECT_TRUE(f.modificato());

    modificaCella(f, 1, "anno", 2025);
    salva(f, "NEW");
    EXPECT_EQ(db().scalar<QString>("SELECT codice_soggetto FROM parametri_aziendali"), "NEW");
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM parametri_contatori"), 2);
    EXPECT_EQ(prossimo("id_ordine_cliente", 2024), 202400021);
}

TEST_F(ParametriAziendaliTest, SpuntaNonSalvataRestaInSospesoDopoIlRifiuto) {
    TFrameParametriAziendali f;
    f.caricaPer({{"codice_soggetto", "AZ1"}});
    f.chkGestioneNC->click();
    f.navBarContatori->nbiAggiungiClick();
    EXPECT_THROW(salva(f, "AZ1"), EDatabaseError);
    EXPECT_EQ(righeParametri(), 0);
    EXPECT_TRUE(f.chkGestioneNC->isChecked());

    f.gridContatori->modello()->eliminaRiga(0);
    salva(f, "AZ1");
    EXPECT_TRUE(db().scalar<bool>("SELECT gestione_nc FROM parametri_aziendali WHERE codice_soggetto = 'AZ1'"));
}

TEST_F(ParametriAziendaliTest, AnnoEliminatoSparisceSoloSalvando) {
    contatori("(2024, 7, 3), (2025, 12, 0)");
    TFrameParametriAziendali f;
    f.caricaPer({{"codice_soggetto", "AZ1"}});
    f.gridContatori->impostaRigaCorrente(0);
    risposte().push(KvaMessageDialog::Si);
    f.navBarContatori->nbiEliminaClick();
    EXPECT_EQ(f.contatori().rowCount(), 1);
    EXPECT_TRUE(f.modificato());
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM parametri_contatori"), 2);   // closing now keeps it

    // Undone: the year is back.
    f.parteSalvataggio().annulla();
    EXPECT_EQ(f.contatori().rowCount(), 2);
    EXPECT_EQ(f.gridContatori->modello()->rowCount(), 2);

    f.gridContatori->modello()->eliminaRiga(0);
    salva(f, "AZ1");
    EXPECT_EQ(db().scalar<QString>("SELECT string_agg(anno::text, ',') FROM parametri_contatori"), "2025");
}

TEST_F(ParametriAziendaliTest, ContatoriPosizionatiSullAnnoEsercizio) {
    contatori("(2025, 0, 0), (2023, 0, 0), (2024, 0, 0)");
    struct Caso { QVariant anno; int riga; };
    for (const auto& [anno, riga] : {Caso{2024, 1}, {2025, 2}, {2030, 0}, {QVariant(), 0}}) {
        db().exec("DELETE FROM parametri_aziendali");
        db().exec("INSERT INTO parametri_aziendali (codice_soggetto, anno_esercizio) VALUES ('AZ1', :a)",
                  {{"a", anno}});
        TFrameParametriAziendali f;
        f.caricaPer({{"codice_soggetto", "AZ1"}});
        EXPECT_EQ(f.contatori().at(0, "anno").asInteger(), 2023);   // read in order of year
        EXPECT_EQ(f.gridContatori->rigaCorrente(), riga) << anno.toString().toStdString();
        // Changing the fiscal year does not move the grid by itself.
        f.parametri().setValue(0, "anno_esercizio", 2023);
        EXPECT_EQ(f.gridContatori->rigaCorrente(), riga);
    }
    db().exec("DELETE FROM parametri_contatori");
    TFrameParametriAziendali vuoto;
    vuoto.caricaPer({{"codice_soggetto", "AZ1"}});
    EXPECT_EQ(vuoto.gridContatori->rigaCorrente(), -1);
}

TEST_F(ParametriAziendaliTest, ParametriIlleggibiliAvvisanoELaPaginaProsegue) {
    contatori("(2024, 7, 3)");
    db().exec("ALTER TABLE parametri_aziendali RENAME TO parametri_altrove");
    TFrameParametriAziendali f;
    f.caricaPer({{"codice_soggetto", "AZ1"}});
    ASSERT_EQ(risposte().richieste().size(), 1);
    EXPECT_EQ(risposte().richieste().constFirst().testo, "Errore apertura loghi...");
    EXPECT_EQ(f.parametri().rowCount(), 0);
    EXPECT_EQ(f.contatori().rowCount(), 1);
    f.chkGestioneNC->click();   // nothing to edit: ignored
    EXPECT_FALSE(f.modificato());
    salva(f, "AZ1");            // and nothing to store
    EXPECT_EQ(f.annoEsercizio(), 0);
}

}  // namespace
