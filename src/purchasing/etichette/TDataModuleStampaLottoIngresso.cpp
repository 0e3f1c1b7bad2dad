/*
 * Prints warehouse labels in a fixed sequence: load the rows into the member row sets, set the
 * report variables from the first row, then hand the report over for preview or printing. The
 * report is bound once, in the constructor, to the addresses of those members, so each print
 * method assigns into them. The serial-number label skips the variables and relies on its dataset
 * alone. The registered services build a new module for each call, so no rows pass from one print
 * to the next.
 */
#include "purchasing/etichette/TDataModuleStampaLottoIngresso.h"
#include "core/RegistroFinestre.h"
#include "core/TMDPrincipale.h"
#include "core/forms/TFormScegliMetodoEditReport.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "purchasing/etichette/EtichetteLotto.h"
#include <functional>

using namespace etichette_lotto;

// Part of the key under which callers find the services: changing it renames all six.
const QString TDataModuleStampaLottoIngresso::Prefisso = QStringLiteral("TDataModuleStampaLottoIngresso.");

namespace {

// A column of the first row, NULL when the dataset is empty or lacks it.
QVariant primo(const RowSet& dati, const QString& colonna) {
    // Checking the column first lets one list of variables serve queries with different columns.
    // The null QVariant reads as an empty string or as false in the callers.
    if (dati.isEmpty() || dati.indexOf(colonna) < 0) return {};
    return dati.value(0, colonna);
}

}  // namespace

TDataModuleStampaLottoIngresso::TDataModuleStampaLottoIngresso(Connection& db, QObject* owner)
    : QObject(owner), db_(db) {
    // The report receives pointers, so the row sets must stay members of this object; a local row
    // set would not reach the templates.
    report_.ImpostaDataset("frxDBReportLotti", &lotti_);
    report_.ImpostaDataset("frxDBReportAttributiLotti", &attributi_);
    report_.ImpostaDataset("reportEtichettaPrelievo", &prelievo_);
    report_.ImpostaDataset("rdsEtichettaIngressoSN", &sn_);
}

QString TDataModuleStampaLottoIngresso::NomeReportEtichettaArticolo(const QString& CodiceArticolo) {
    // The namespace is spelled out because the member of the same name hides the free function
    // here.
    return etichette_lotto::NomeReportEtichettaArticolo(db_, CodiceArticolo);
}

// The lot must be read first, since its row supplies the article code for the attributes.
void TDataModuleStampaLottoIngresso::apriLotto(int idLotto) {
    lotti_ = DatiLotto(db_, idLotto);
    attributi_ = AttributiArticolo(db_, primo(lotti_, "codice_articolo").toString());
}

void TDataModuleStampaLottoIngresso::impostaVariabili(const RowSet& dati, bool prelievo, bool soggettoAControllo) {
    report_.ImpostaVariabile("soggetto_a_controllo", soggettoAControllo);
    // For 4 pieces picked from a lot of 10, a picking label shows 4 and the other labels show 10.
    // quantita_totale is the delivery note's quantity of the article in both cases.
    report_.ImpostaVariabile("quantita", primo(dati, prelievo ? "quantita_prelevata" : "quantita_lotto"));
    report_.ImpostaVariabile("quantita_totale", primo(dati, "quantita"));
    report_.ImpostaVariabile("operatore", db_.parametri().utente);
    report_.ImpostaVariabile("lotto_fornitore", primo(dati, "codice_lotto_fornitore"));
    // Each name is both the column and the variable, so a new entry needs a column spelled the
    // same; one that the dataset lacks is set to NULL.
    for (const char* nome : {"codice_bolla", "data_bolla", "codice_soggetto", "codice_articolo", "descrizione_articolo",
                             "revisione_articolo", "locazione", "codice_unita_misura", "id_lotto_materiale",
                             "id_ddt_ingresso", "codice_commessa", "data_avvio"})
        report_.ImpostaVariabile(nome, primo(dati, nome));
    report_.ImpostaVariabile("id_lotto_ingresso", primo(dati, "id_lotto_materiale"));
    if (prelievo) {
        report_.ImpostaVariabile("codice_prodotto", primo(dati, "codice_prodotto"));
    } else {
        report_.ImpostaVariabile("data_scadenza", primo(dati, "data_scadenza"));
        report_.ImpostaVariabile("nome_soggetto", primo(dati, "nome_soggetto"));
    }
}

void TDataModuleStampaLottoIngresso::stampa(const QString& nomeReport, bool anteprima) {
    // The last argument is the opposite of the preview flag.
    TFormScegliMetodoEditReport::StampaReport(report_, nomeReport, true, !anteprima);
}

void TDataModuleStampaLottoIngresso::StampaEtichettaLotto(int IdLotto, bool Anteprima) {
    apriLotto(IdLotto);
    const QString articolo = primo(lotti_, "codice_articolo").toString();
    const QString nome = NomeReportEtichettaArticolo(articolo);
    // Thrown before any variable is set, so nothing is printed. The check follows the load because
    // the article code comes from the lot row.
    if (nome.isEmpty()) throw EKvaError(MessaggioSenzaEtichetta(articolo));
    impostaVariabili(lotti_, false, primo(lotti_, "soggetto_a_controllo").toBool());
    stampa(nome, Anteprima);
}

void TDataModuleStampaLottoIngresso::StampaEtichettaIngresso(const QString& CodiceArticolo, int Revisione,
                                                            int IdDdtIngresso, const Decimal& Quantita,
                                                            bool Anteprima) {
    // The receipt row takes the lot's place in the same dataset, so article templates made for
    // lots find their columns here too.
    lotti_ = DatiIngresso(db_, CodiceArticolo, Revisione, IdDdtIngresso, Quantita);
    attributi_ = AttributiArticolo(db_, CodiceArticolo);
    impostaVariabili(lotti_, false, primo(lotti_, "soggetto_a_controllo").toBool());
    const QString nome = NomeReportEtichettaArticolo(CodiceArticolo);
    // An article without a label type gets the general report here, whereas StampaEtichettaLotto
    // refuses it.
    stampa(nome.isEmpty() ? ReportIngresso : nome, Anteprima);
}

void TDataModuleStampaLottoIngresso::StampaEtichettaLottoProduzione(int IdLotto, bool Anteprima, int /*Copie*/) {
    apriLotto(IdLotto);
    // The control flag is fixed to false, whatever the article's own soggetto_a_controllo says.
    impostaVariabili(lotti_, false, false);
    stampa(ReportLottoProduzione, Anteprima);
}

void TDataModuleStampaLottoIngresso::StampaEtichettaPrelievo(int IdLotto, int IdPrelievo, bool Anteprima,
                                                            const Decimal& Quantita) {
    // Only prelievo_ is filled: the lot and attribute datasets stay as they were, empty on a new
    // instance.
    prelievo_ = DatiPrelievo(db_, IdLotto, IdPrelievo, Quantita);
    impostaVariabili(prelievo_, true, primo(prelievo_, "soggetto_a_controllo").toBool());
    stampa(ReportPrelievo, Anteprima);
}

void TDataModuleStampaLottoIngresso::StampaEtichettaNuovoLotto(int IdLotto) {
    apriLotto(IdLotto);
    // The report name is fixed, so an article without a label type can still be printed.
    impostaVariabili(lotti_, false, primo(lotti_, "soggetto_a_controllo").toBool());
    stampa(ReportNuovoLotto, true);
}

void TDataModuleStampaLottoIngresso::StampaEtichettaSN(const QString& CodiceArticolo, int SN, bool /*Anteprima*/,
                                                       int IdDdtIngresso) {
    // No variables are set, not even operatore: what the template shows must be a column of
    // DatiSN.
    sn_ = DatiSN(db_, CodiceArticolo, SN, IdDdtIngresso);
    stampa(ReportIngressoSN, true);
}

void registraServiziEtichetteLotto() {
    using Modulo = TDataModuleStampaLottoIngresso;
    // The lambdas read MDPrincipale when a service is called, not at registration, so it must be
    // valid by then. Each temporary module ends with its statement, and its report and row sets go
    // with it.
    RegistroFinestre& r = registroFinestre();
    const QString& p = Modulo::Prefisso;
    r.registraServizio<void(int, bool)>(p + "StampaEtichettaLotto", [](int lotto, bool anteprima) {
        Modulo(MDPrincipale->DB2).StampaEtichettaLotto(lotto, anteprima);
    });
    r.registraServizio<void(int, bool, int)>(p + "StampaEtichettaLottoProduzione",
                                             [](int lotto, bool anteprima, int copie) {
                                                 Modulo(MDPrincipale->DB2).StampaEtichettaLottoProduzione(
                                                     lotto, anteprima, copie);
                                             });
    r.registraServizio<void(int)>(p + "StampaEtichettaNuovoLotto",
                                  [](int lotto) { Modulo(MDPrincipale->DB2).StampaEtichettaNuovoLotto(lotto); });
    // Revision and note id are both int: swapping them would compile and print the wrong label.
    r.registraServizio<void(const QString&, int, int, const Decimal&, bool)>(
        p + "StampaEtichettaIngresso",
        [](const QString& articolo, int revisione, int ddt, const Decimal& quantita, bool anteprima) {
            Modulo(MDPrincipale->DB2).StampaEtichettaIngresso(articolo, revisione, ddt, quantita, anteprima);
        });
    r.registraServizio<void(int, int, bool, const Decimal&)>(
        p + "StampaEtichettaPrelievo", [](int lotto, int prelievo, bool anteprima, const Decimal& quantita) {
            Modulo(MDPrincipale->DB2).StampaEtichettaPrelievo(lotto, prelievo, anteprima, quantita);
        });
    // The note id comes last, after the flag, unlike in StampaEtichettaIngresso.
    r.registraServizio<void(const QString&, int, bool, int)>(
        p + "StampaEtichettaSN", [](const QString& articolo, int sn, bool anteprima, int ddt) {
            Modulo(MDPrincipale->DB2).StampaEtichettaSN(articolo, sn, anteprima, ddt);
        });
}
