/*
 * Shows one strategic objective with its activities, lets the user edit both and prints them. Rows
 * are read into obiettivo_ and attivita_, which the editors and the grid change through pointers;
 * mostra binds the objective's fields and mostraAttivita follows the grid's current row. Edits
 * stay in those row sets until salvaDati passes them to gestioneObiettivi or AnnullaModifiche
 * drops them. Since the widgets point at members of the form, bindings are released before the
 * objective is replaced and before the form is destroyed.
 */
#include "quality/obiettivi/TFormGestioneObiettivi.h"
#include "core/ControlliEdit.h"
#include "core/LegameCampi.h"
#include "core/ListaLookup.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/TMDPrincipale.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "core/report/LogoReport.h"
#include "quality/obiettivi/GestioneObiettivi.h"
#include "quality/obiettivi/TFormStampaObiettivi.h"
#include "risorse/Aree.h"
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QEvent>
#include <QVBoxLayout>

namespace ob = gestioneObiettivi;

// The order matters: the bindings and the process list must exist before creaObiettivo and
// creaAttivita use them, and both row sets are read first so that they have their columns when the
// grid is attached. The registry and the start without a record come last, when the widgets they
// lead to exist.
TFormGestioneObiettivi::TFormGestioneObiettivi(QWidget* owner)
    : TFormRegistro(owner, QStringLiteral("codice_obiettivo"), ob::TitoloFinestra) {
    setObjectName("TFormGestioneObiettivi");
    Connection& db = ConnessionePrincipale();
    legami_ = new LegameCampi(this);
    legamiAttivita_ = new LegameCampi(this);
    processi_ = ob::listaProcessi(db);
    obiettivo_ = ob::leggiObiettivo(db, QString());
    attivita_ = ob::leggiAttivita(db, QString());
    auto* layout = new QVBoxLayout(AreaGestione());
    creaObiettivo();
    creaAttivita();
    layout->addWidget(gbObiettivo);
    layout->addWidget(gbAttivita, 1);
    creaRegistro();
    avviaSenzaRecord();
}

// The row sets are members and are destroyed right after this body, whereas the child widgets live
// on until the QObject base destructor. Without detaching them, the grid and the bindings would be
// left pointing at destroyed row sets.
TFormGestioneObiettivi::~TFormGestioneObiettivi() {
    gridAttivita->impostaRowSet(nullptr);
    legami_->impostaRowSet(nullptr);
    legamiAttivita_->impostaRowSet(nullptr);
}

void TFormGestioneObiettivi::creaObiettivo() {
    gbObiettivo = new QGroupBox("Obiettivo", AreaGestione());
    gbObiettivo->setObjectName("gbObiettivo");
    auto* f = new QFormLayout(gbObiettivo);
    auto edit = [this](const QString& nome) {
        auto* e = new QLineEdit(gbObiettivo);
        e->setObjectName(nome);
        return e;
    };
    auto etichetta = [&](const QString& testo, QWidget* w) {
        auto* l = new QLabel(testo, gbObiettivo);
        f->addRow(l, w);
        return l;
    };
    editCodice = edit("editCodiceObiettivo");
    editDescrizione = edit("editDescrizioneObiettivo");
    editAnno = edit("editAnno");
    cbProcesso = new QComboBox(gbObiettivo);
    cbProcesso->setObjectName("cbCodiceProcesso");
    memoObiettivo = new QPlainTextEdit(gbObiettivo);
    memoObiettivo->setObjectName("memoObiettivo");
    memoObiettivo->setMaximumHeight(110);
    legami_->testo(editCodice, "codice_obiettivo", etichetta("Codice Obiettivo", editCodice));
    legami_->testo(editDescrizione, "descrizione_obiettivo", etichetta("Descrizione Obiettivo", editDescrizione));
    legami_->testo(editAnno, "anno", etichetta("Anno", editAnno)).larghezzaCaratteri(6);
    legami_->lookup(cbProcesso, "codice_processo", processi_, etichetta("Codice Processo", cbProcesso));
    legami_->testoLungo(memoObiettivo, "obiettivo", etichetta("Obiettivo", memoObiettivo));
    connect(legami_, &LegameCampi::modificato, this, [this] { ImpostaDatiModificati(); });
}

void TFormGestioneObiettivi::creaAttivita() {
    gbAttivita = new QGroupBox("Attività", AreaGestione());
    gbAttivita->setObjectName("gbAttivita");
    auto* v = new QVBoxLayout(gbAttivita);
    auto* sopra = new QHBoxLayout;
    gridAttivita = new KvaGriglia(gbAttivita, "gridAttivita");
    // The grid works on the member itself, not on a copy, so salvaDati finds its edits in
    // attivita_.
    gridAttivita->impostaRowSet(&attivita_);
    KvaRowSetModel* m = gridAttivita->modello();
    m->impostaColonne({colonnaGriglia("id_attivita", "Id Attività", 70, {.modificabile = true}),
                       colonnaGriglia("attivita_pianificata_per_obiettivo", "Attività pianificata per obiettivo", 320,
                                      {.modificabile = true})});
    // A new row takes the objective's code as it is at that moment. The code may still be blank or
    // change later, as salva aligns it again before writing.
    m->impostaNuovaRiga([this](RowSet& righe, int r) {
        righe.setValue(r, "codice_obiettivo", codice());
        SetStato(fgInEdit);
    });
    connect(m, &KvaRowSetModel::datiModificati, this, [this] { ImpostaDatiModificati(); });
    // The grid shows only the id and the planned activity; the remaining fields are edited in the
    // boxes below, which are rebound whenever the current row changes.
    connect(gridAttivita, &KvaGriglia::rigaCorrenteCambiata, this, [this](int r) { mostraAttivita(r); });
    navBarAttivita = new TFrameNavBarGriglia(gbAttivita);
    navBarAttivita->setObjectName("FrameNavBarGrigliaAttivita");
    navBarAttivita->ImpostaGriglia(gridAttivita);
    navBarAttivita->ImpostaTitoloStampa("Attività");
    sopra->addWidget(gridAttivita, 1);
    sopra->addWidget(navBarAttivita);
    v->addLayout(sopra, 1);
    memoDescrizioneAttivita = new QPlainTextEdit(gbAttivita);
    memoDescrizioneAttivita->setObjectName("memoDescrizioneAttivita");
    editIncaricato = new QLineEdit(gbAttivita);
    editIncaricato->setObjectName("editIncaricato");
    editPeriodo = new QLineEdit(gbAttivita);
    editPeriodo->setObjectName("editPeriodo");
    memoIndicatoreCosto = new QPlainTextEdit(gbAttivita);
    memoIndicatoreCosto->setObjectName("memoIndicatoreCosto");
    memoIndicatoreRaggiungimento = new QPlainTextEdit(gbAttivita);
    memoIndicatoreRaggiungimento->setObjectName("memoIndicatoreRaggiungimento");
    auto* ld = new QLabel("Descrizione Attività", gbAttivita);
    v->addWidget(ld);
    v->addWidget(memoDescrizioneAttivita, 1);
    auto* riga = new QGridLayout;
    auto* li = new QLabel("Incaricato", gbAttivita);
    auto* lp = new QLabel("Periodo", gbAttivita);
    auto* lc = new QLabel("Indicatore di Costo", gbAttivita);
    auto* lr = new QLabel("Indic. Raggiungimento", gbAttivita);
    int c = 0;
    // Each pair fills one column, label in row 0 and box in row 1. The counter advances only in
    // the second call, so both use the same column: Incaricato gets 0 and Indic. Raggiungimento
    // gets 3.
    for (auto [l, w] : {std::pair<QLabel*, QWidget*>{li, editIncaricato}, {lp, editPeriodo},
                        {lc, memoIndicatoreCosto}, {lr, memoIndicatoreRaggiungimento}}) {
        riga->addWidget(l, 0, c);
        riga->addWidget(w, 1, c++);
    }
    memoIndicatoreCosto->setMaximumHeight(50);
    memoIndicatoreRaggiungimento->setMaximumHeight(50);
    v->addLayout(riga);
    // Labels and boxes are kept together so that eventFilter hides or shows them as one. The
    // description is not among them and stays visible.
    riquadri_ = {li, lp, lc, lr, editIncaricato, editPeriodo, memoIndicatoreCosto, memoIndicatoreRaggiungimento};
    gbAttivita->installEventFilter(this);
    legamiAttivita_->testoLungo(memoDescrizioneAttivita, "descrizione_attivita", ld);
    legamiAttivita_->testo(editIncaricato, "incaricato", li);
    legamiAttivita_->testo(editPeriodo, "periodo", lp);
    legamiAttivita_->testoLungo(memoIndicatoreCosto, "indicatore_di_costo", lc);
    legamiAttivita_->testoLungo(memoIndicatoreRaggiungimento, "indicatore_di_raggiungimento", lr);
    // These boxes write to attivita_ without passing through the grid's model, so the model has to
    // be told that the current row changed.
    connect(legamiAttivita_, &LegameCampi::modificato, this, [this] {
        gridAttivita->modello()->rigaCambiata(gridAttivita->rigaCorrente());
        ImpostaDatiModificati();
    });
}

bool TFormGestioneObiettivi::eventFilter(QObject* oggetto, QEvent* evento) {
    // A low panel keeps its room for the grid and the description.
    if (oggetto == gbAttivita && evento->type() == QEvent::Resize) {
        // The comparison is strict: at a height of 354 the boxes are hidden, at 355 they show. It
        // is repeated at each resize of the panel, and the event still goes on to the base class.
        const bool visibili = gbAttivita->height() > AltezzaMinimaRiquadri;
        for (QWidget* w : riquadri_) w->setVisible(visibili);
    }
    return TFormRegistro::eventFilter(oggetto, evento);
}

// The definition is applied before Apri, so that the registry has its fields, columns and filters
// when it opens.
void TFormGestioneObiettivi::creaRegistro() {
    TFrameRegistroSpalla* r = frameRegistroObiettivi = aggiungiRegistro(
        "Registro Obiettivi", "dockRegistroObiettivi", "frameRegistroObiettivi", Qt::LeftDockWidgetArea);
    r->Inizializza(true);
    r->Applica(ob::registroObiettivi());
    AssociatedRegistroPrincipale = r;
    r->Apri();
}

void TFormGestioneObiettivi::showEvent(QShowEvent* evento) {
    TFormRegistro::showEvent(evento);
    dimensionaAllaPrimaApertura(0.75);
}

// The code as it stands in the editor's row, saved or not. After OB1 is retyped as OB2 this gives
// OB2, while codiceSalvato still gives OB1.
QString TFormGestioneObiettivi::codice() const {
    return obiettivo_.isEmpty() ? QString() : obiettivo_.at(0, "codice_obiettivo").asString();
}

// Empty when there is no objective or it was never stored; otherwise the code under which the
// database knows it, whatever has been typed since.
QString TFormGestioneObiettivi::codiceSalvato() const {
    if (obiettivo_.isEmpty() || obiettivo_.stato(0) == RowSet::Stato::Inserita) return {};
    return Campo(obiettivo_.oldValue(0, "codice_obiettivo")).asString();
}

// The bindings are released first, so that no editor refers to a row while the row sets are being
// replaced; mostra attaches them again. The activities are replaced through the grid's model,
// which is showing that same row set, and not by a plain assignment.
void TFormGestioneObiettivi::leggiTestata(const QString& codiceObiettivo) {
    Connection& db = ConnessionePrincipale();
    legami_->impostaRowSet(nullptr);
    legamiAttivita_->impostaRowSet(nullptr);
    obiettivo_ = ob::leggiObiettivo(db, codiceObiettivo);
    gridAttivita->modello()->sostituisci(ob::leggiAttivita(db, codiceObiettivo));
}

// Reading with a null code clears away the previous objective and its activities, then a blank row
// is appended for the new one.
void TFormGestioneObiettivi::nuovaTestata() {
    leggiTestata(QString());
    ob::nuovoObiettivo(obiettivo_);
}

QWidget* TFormGestioneObiettivi::campoNuovo() const { return editCodice; }

// Rebinds after leggiTestata has released the bindings. With no objective loaded, the group is
// disabled and the grid can't be edited, so an activity can't be entered without a parent. The
// grid is refreshed before its current row is asked for, because the activity boxes depend on that
// row.
void TFormGestioneObiettivi::mostra() {
    legami_->impostaRowSet(&obiettivo_);
    legami_->carica();
    const bool c = !obiettivo_.isEmpty();
    gbObiettivo->setEnabled(c);
    KvaDBUtils::AbilitaModificaGriglia(gridAttivita, c);
    gridAttivita->modello()->aggiorna();
    mostraAttivita(gridAttivita->rigaCorrente());
}

// A row outside the set detaches the boxes: with three activities row 2 is bound, while 3 and -1
// are not. std::max only keeps the index from being negative in the call that has no row set.
void TFormGestioneObiettivi::mostraAttivita(int riga) {
    const bool c = riga >= 0 && riga < attivita_.rowCount();
    legamiAttivita_->impostaRowSet(c ? &attivita_ : nullptr, std::max(riga, 0));
    legamiAttivita_->carica();
}

void TFormGestioneObiettivi::ApriPerInserimento(const ParametriGestione& Parametri) {
    TFormRegistro::ApriPerInserimento(Parametri);
    // Opened for a new objective from elsewhere too, not only by "Nuovo".
    editCodice->setFocus();
}

void TFormGestioneObiettivi::salvaDati() {
    // Text in the editor that still has the focus may not have reached its row set yet; both
    // bindings must hand it over before ob::salva reads the rows.
    legami_->confermaEditorAttivo();
    legamiAttivita_->confermaEditorAttivo();
    ob::salva(ConnessionePrincipale(), obiettivo_, attivita_);
    // If ob::salva throws, nothing from here on runs and the form stays in its modified state.
    // After a save the registry is reloaded and placed on codice(), which is the new code when the
    // objective was renamed.
    ImpostaInserimento(false);
    SetDatiModificati(false);
    SetStato(fgIniziale);
    frameRegistroObiettivi->RicaricaEPosiziona("codice_obiettivo", codice());
}

// Both row sets go back to their last confirmed values before the base class carries out its part
// of the cancel.
void TFormGestioneObiettivi::AnnullaModifiche() {
    obiettivo_.cancelUpdates();
    attivita_.cancelUpdates();
    TFormRegistro::AnnullaModifiche();
}

void TFormGestioneObiettivi::eliminaSalvato(UnitOfWork& uow) { ob::elimina(uow, obiettivo_); }

// Stops with false when the base class refuses. Cancelling the choice of year is not a refusal:
// nothing is printed, but the result is still true.
bool TFormGestioneObiettivi::actStampaExecute() {
    if (!TFormRegistro::actStampaExecute()) return false;
    Connection& db = ConnessionePrincipale();
    const auto scelta = TFormStampaObiettivi::Chiedi(ob::anni(db), this);
    if (scelta) {
        // The rows come from the database and not from the edited row sets, so changes not yet
        // stored don't appear. They are kept in a member because the report is given their
        // address.
        stampa_ = ob::leggiStampa(db, scelta->anno);
        report_.ImpostaDataset("frxObiettivi", &stampa_);
        if (MDPrincipale) {
            report_.ImpostaDataset("frxAzienda", &MDPrincipale->queryAzienda);
            report_.ImpostaDataset("frxLoghi", &MDPrincipale->queryLoghi);
        }
        report_.ImpostaVariabile("ActualUser", aree::utenteAttuale(db));
        logoReport::ImpostaLoghiDocumento(report_);
        StampaReport(&report_, ob::NomeReport, true, false);
    }
    // Unsaved edits keep the form in its present state; only a form without any returns to the
    // initial one.
    if (!DatiModificati()) SetStato(fgIniziale);
    return true;
}
