/*
 * Lets the user pick one price-list revision from a registry and hands it back to the caller as a
 * code and a revision number. ApriPerModifica reads the chosen row into listino_, and the
 * read-only fields, CodiceScelto and RevisioneScelta all take their values from that one row set.
 * The caller sets the destination with ImpostaDestinazione before the user confirms, because
 * Importa compares the choice with it. A valid choice closes the window with EsitoOk, after which
 * the caller can still read the two getters.
 */
#include "masterdata/listini/TFormImportaListino.h"
#include "core/KvaMessageDialog.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/TMDPrincipale.h"
#include "masterdata/listini/Listini.h"
#include <QAction>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QToolBar>
#include <QVBoxLayout>

namespace Dlg = KvaMessageDialog;

TFormImportaListino::TFormImportaListino(QWidget* owner) : TFormGestioneModale(owner) {
    setObjectName("TFormImportaListino");
    setWindowTitle("Importa Listino");
    // The caller reads the choice after the window closed.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // Nothing is edited here, so the record commands of the base toolbar are hidden; the import
    // command goes just before actEsci.
    for (QAction* a : {actNuovo, actSalva, actElimina, actStampa, actAnnulla}) a->setVisible(false);
    actImportaListino = new QAction("Importa Listino", this);
    actImportaListino->setObjectName("actImportaListino");
    barraGestione->insertAction(actEsci, actImportaListino);
    connect(actImportaListino, &QAction::triggered, this, [this] { eseguiProtetto([this] { Importa(); }); });

    auto* riquadro = new QGroupBox("Listino", AreaGestione());
    auto* campi = new QFormLayout(riquadro);
    auto campo = [&](const char* nome, const QString& etichetta) {
        auto* e = new QLineEdit(riquadro);
        e->setObjectName(nome);
        e->setReadOnly(true);
        campi->addRow(etichetta, e);
        return e;
    };
    editCodiceListino = campo("editCodiceListino", "Codice Listino");
    editRevisione = campo("editRevisione", "Rev.");
    editDescrizione = campo("editDescrizione", "Descrizione");
    editValiditaDal = campo("editValiditaDal", "Validità dal");
    editValiditaAl = campo("editValiditaAl", "al");
    editValuta = campo("editValuta", "Valuta");
    (new QVBoxLayout(AreaGestione()))->addWidget(riquadro);

    TFrameRegistroSpalla* r = frameRegistroListini =
        aggiungiRegistro("Registro Listini", "dockRegistroListini", "frameRegistroListini", Qt::LeftDockWidgetArea);
    r->Inizializza(true);
    // MAX folds together the revisions that agree in every grouped column: revisions 1 and 2 with
    // the same description, currency and dates give one row with 2, but a different validita_dal
    // gives two rows. A plain column added here must be added to the GROUP BY too.
    r->ImpostaCampi("codice_listino, MAX(revisione_listino) AS revisione_listino, descrizione_listino,"
                    " valuta_listino, validita_dal, validita_al");
    r->ImpostaTabella("listini");
    r->ImpostaGroupBy("codice_listino, descrizione_listino, valuta_listino, validita_dal, validita_al");
    ColonneRegistroListini(r);
    AssociatedRegistroPrincipale = r;
    r->Apri();
    SetStato(fgIniziale);
}

void TFormImportaListino::ColonneRegistroListini(TFrameRegistroSpalla* r) {
    r->AggiungiColonna("codice_listino", "Codice Listino", true, true, 100);
    r->AggiungiColonna("revisione_listino", "Rev. Listino", true, false, 35);
    r->AggiungiColonna("descrizione_listino", "Descrizione", false, false, 120);
    r->AggiungiFiltro("codice_listino,descrizione_listino", "Codice o Descrizione Listino");
    r->AggiungiFiltro("codice_listino", "Codice Listino");
    r->AggiungiFiltro("descrizione_listino", "Descrizione Listino");
    r->ImpostaOrdinamento("codice_listino");
}

void TFormImportaListino::ImpostaDestinazione(const QString& codice, int revisione) {
    codiceDestinazione_ = codice;
    revisioneDestinazione_ = revisione;
}

void TFormImportaListino::ApriPerModifica(const ParametriGestione& Parametri) {
    // An unknown key leaves listino_ empty, which blanks the fields and makes Importa do nothing.
    listino_ = ConnessionePrincipale().query(
        "SELECT * FROM listini WHERE codice_listino=:codice_listino"
        " AND revisione_listino=:revisione_listino ORDER BY revisione_listino DESC",
        {{"codice_listino", Parametri.value(0)}, {"revisione_listino", Parametri.value(1)}});
    mostraTestata();
}

// Writes every field in both cases, so nothing of the list shown before remains when listino_ is
// empty.
void TFormImportaListino::mostraTestata() {
    const bool c = !listino_.isEmpty();
    editCodiceListino->setText(c ? listino_.at(0, "codice_listino").asString() : QString());
    editRevisione->setText(c ? listino_.at(0, "revisione_listino").asString() : QString());
    editDescrizione->setText(c ? listino_.at(0, "descrizione_listino").asString() : QString());
    editValiditaDal->setText(c ? listino_.at(0, "validita_dal").asDate().toString("dd/MM/yyyy") : QString());
    editValiditaAl->setText(c ? listino_.at(0, "validita_al").asDate().toString("dd/MM/yyyy") : QString());
    editValuta->setText(c ? listino_.at(0, "valuta_listino").asString() : QString());
}

QString TFormImportaListino::CodiceScelto() const {
    return listino_.isEmpty() ? QString() : listino_.at(0, "codice_listino").asString();
}

// Without a list the answer is -1, which is also the value of a destination not yet set; Importa
// therefore tests for an empty listino_ before it compares the two.
int TFormImportaListino::RevisioneScelta() const {
    return listino_.isEmpty() ? -1 : listino_.at(0, "revisione_listino").asInteger();
}

void TFormImportaListino::Importa() {
    if (listino_.isEmpty()) return;
    // A refusal returns with the window open and esito_ untouched, so the user can pick another
    // row.
    if (!listini::importazioneAmmessa(CodiceScelto(), RevisioneScelta(), codiceDestinazione_, revisioneDestinazione_)) {
        Dlg::MessaggioDlg(listini::ErroreStessoListino, Dlg::TipoErrore, Dlg::Ok);
        return;
    }
    // Set before close(), so the outcome is already in place while the window closes.
    esito_ = Dlg::EsitoOk;
    close();
}
