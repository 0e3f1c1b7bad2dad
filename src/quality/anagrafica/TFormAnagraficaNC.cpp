/*
 * Runs the window that edits one class, its codes and the process information of each code. The
 * class editors, the code grid, the information grid and the three save parts all work on one
 * shared object, dati_. A read refills dati_ through leggi, then mostra brings the widgets back in
 * line with it. Moving through the code grid swaps the row set behind the information grid, so
 * that grid has to let go of its rows before dati_ is refilled. After a save the class is read
 * again, unless the base class has already caused that.
 */
#include "quality/anagrafica/TFormAnagraficaNC.h"
#include "core/PannelloAutoNascosto.h"
#include "risorse/Aree.h"
#include "core/ControlliEdit.h"
#include "core/LegameCampi.h"
#include "core/ListaLookup.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/TMDPrincipale.h"
#include "core/grid/EditorLookup.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "core/report/LogoReport.h"
#include <QCheckBox>
#include <QDockWidget>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QValidator>
#include <QVBoxLayout>

namespace {

// Serves both as the key field handed to the base class and as the field bound to the class code
// editor, so the two can't drift apart.
const QString anagNCCampoClasse = QStringLiteral("codice_classe_nc");

// Class codes are typed in capitals, whatever the keyboard does.
class AnagNCMaiuscolo : public QValidator {
public:
    using QValidator::QValidator;
    // Rewrites the text in place, so "ab1" becomes "AB1". Every text is accepted, the empty one
    // included: a missing code isn't stopped here.
    State validate(QString& testo, int&) const override {
        testo = testo.toUpper();
        return Acceptable;
    }
};

// The class column is read-only because the save writes each code with its class's code. riga_nc
// is hidden and locked because it is the key into dati_.informazioni: a changed number would part
// a row from its information.
std::vector<ColonnaGriglia> anagNCColonneCodici() {
    return {{.campo = "codice_nc", .didascalia = "Cod. NC", .larghezza = 90},
            {.campo = "descrizione_nc", .didascalia = "Descrizione", .larghezza = 260},
            {.campo = "codice_classe_nc", .didascalia = "Classe", .modificabile = false, .larghezza = 90},
            {.campo = "necessita_rilavorazione", .didascalia = "Necessita rilavorazione", .larghezza = 120},
            {.campo = "consuma_materiale", .visibile = false},
            {.campo = "dichiara_materiale_consumato", .visibile = false},
            {.campo = "altre_informazioni", .didascalia = "Altre Informazioni", .larghezza = 110},
            {.campo = "note_nc", .didascalia = "Note", .larghezza = 220},
            {.campo = "scarto_diretto", .didascalia = "Scarto Diretto", .larghezza = 90},
            {.campo = "riga_nc", .modificabile = false, .visibile = false}};
}

// A side bar that only adds and deletes rows.
void anagNCSoloRighe(TFrameNavBarGriglia* barra) {
    barra->nbgStampe->setVisible(false);
    barra->nbgGriglia->setVisible(false);
}

}  // namespace

TFormAnagraficaNC::TFormAnagraficaNC(QWidget* owner)
    : TFormRegistro(owner, anagNCCampoClasse, anagraficaNC::TitoloFinestra) {
    setObjectName("TFormAnagraficaNC");
    // Has to exist before creaClasse, which binds the editors through it; likewise the list on the
    // next line before creaInformazioni, which hands it to the lookup.
    legami_ = new LegameCampi(this);
    informazioni_ = anagraficaNC::listaInformazioni(ConnessionePrincipale());

    auto* layout = new QVBoxLayout(AreaGestione());
    creaClasse();
    creaCodici();
    layout->addWidget(gbClasse);
    layout->addWidget(gbCodici, 1);
    // The current-row handler connected in creaCodici uses gridInformazioni, so this has to run
    // before the code grid gets a current row.
    creaInformazioni();
    Salvataggio().aggiungi(anagraficaNC::parteClasse(dati_));
    Salvataggio().aggiungi(anagraficaNC::parteCodici(dati_));
    Salvataggio().aggiungi(anagraficaNC::parteInformazioni(dati_));
    anagraficaNC::impostaChiave(Salvataggio(), dati_);
    dichiaraTipo(anagraficaNC::TipoClasseNC);
    creaRegistro();
    PannelloAutoNascosto::Dichiara(this, {{"dpInformazioniProcessoNC", Qt::RightDockWidgetArea}});

    avviaSenzaRecord();
}

// The widgets are children deleted by the base destructor, after dati_ is already gone. Detaching
// them here keeps them from holding pointers into destroyed row sets.
TFormAnagraficaNC::~TFormAnagraficaNC() {
    gridInformazioni->impostaRowSet(nullptr);
    gridCodici->impostaRowSet(nullptr);
    legami_->impostaRowSet(nullptr);
}

// ---- building --------------------------------------------------------------------------

void TFormAnagraficaNC::creaClasse() {
    gbClasse = new QGroupBox("Classi Non Conformità", AreaGestione());
    gbClasse->setObjectName("gbClasse");
    auto* griglia = new QGridLayout(gbClasse);
    auto etichetta = [&](const QString& testo, int riga) {
        auto* l = new QLabel(testo, gbClasse);
        griglia->addWidget(l, riga, 0);
        return l;
    };
    editCodiceClasse = new QLineEdit(gbClasse);
    editCodiceClasse->setObjectName("editCodiceClasseNC");
    editCodiceClasse->setValidator(new AnagNCMaiuscolo(editCodiceClasse));
    editDescrizioneClasse = new QLineEdit(gbClasse);
    editDescrizioneClasse->setObjectName("editDescrizioneClasseNC");
    cbNecessitaSegregazione = new QCheckBox("Necessita Segregazione", gbClasse);
    cbNecessitaSegregazione->setObjectName("cbNecessitaSegregazione");
    griglia->addWidget(editCodiceClasse, 0, 1);
    griglia->addWidget(editDescrizioneClasse, 1, 1, 1, 2);
    griglia->addWidget(cbNecessitaSegregazione, 2, 1);
    // Only column 2 stretches: the description, which spans columns 1 and 2, grows with the
    // window, while the code and the check box stay in column 1.
    griglia->setColumnStretch(2, 1);

    legami_->testo(editCodiceClasse, anagNCCampoClasse, etichetta("Codice Classe NC", 0)).larghezzaCaratteri(20);
    legami_->testo(editDescrizioneClasse, "descrizione_classe_nc", etichetta("Descrizione Classe NC", 1));
    legami_->booleano(cbNecessitaSegregazione, "necessita_segregazione");
    connect(legami_, &LegameCampi::modificato, this, [this] { ImpostaDatiModificati(); });
}

void TFormAnagraficaNC::creaCodici() {
    gbCodici = new QGroupBox("Non Conformità per Classe", AreaGestione());
    gbCodici->setObjectName("gbCodici");
    auto* riga = new QHBoxLayout(gbCodici);
    gridCodici = new KvaGriglia(gbCodici, "gridCodiciNC");
    // Bound once for the life of the window: dati_.codici keeps its address and reads only refill
    // it, so mostra needs just a refresh of the model.
    gridCodici->impostaRowSet(&dati_.codici);
    KvaRowSetModel* m = gridCodici->modello();
    m->impostaColonne(anagNCColonneCodici());
    // The row set argument is ignored because nuovoCodice reaches the same rows through dati_. It
    // also gives the row its riga_nc, by which its information is found.
    m->impostaNuovaRiga([this](RowSet&, int r) { anagraficaNC::nuovoCodice(dati_, r); });
    connect(m, &KvaRowSetModel::datiModificati, this, [this] { ImpostaDatiModificati(); });
    connect(gridCodici, &KvaGriglia::rigaCorrenteCambiata, this, [this](int r) { mostraInformazioni(r); });
    navBarCodici = new TFrameNavBarGriglia(gbCodici);
    navBarCodici->setObjectName("FrameNavBarGrigliaCodiciNC");
    navBarCodici->ImpostaGriglia(gridCodici);
    navBarCodici->ImpostaTitoloStampa("Non Conformità per Classe");
    // Insert runs the same handler as the bar's add button, so both ways of adding a row behave
    // alike.
    gridCodici->impostaAggiuntaConInsert([this] { navBarCodici->nbiAggiungiClick(); }, "codice_nc");
    riga->addWidget(gridCodici, 1);
    riga->addWidget(navBarCodici);
}

void TFormAnagraficaNC::creaInformazioni() {
    dpInformazioni = new QDockWidget("Informazioni di Processo per NC", this);
    dpInformazioni->setObjectName("dpInformazioniProcessoNC");
    auto* pannello = new QWidget(dpInformazioni);
    auto* riga = new QHBoxLayout(pannello);
    gridInformazioni = new KvaGriglia(pannello, "gridInformazioniProcesso");
    auto lookup = std::make_shared<LookupGriglia>();
    // Shared with the window, not a list of its own, so the reload in leggi also reaches this
    // lookup.
    lookup->lista = informazioni_;
    lookup->colonne = {{"codice_info", "Codice"}, {"descrizione_info", "Descrizione"}};
    KvaRowSetModel* m = gridInformazioni->modello();
    m->impostaColonne({{.campo = "codice_info", .didascalia = "Informazione di Processo", .larghezza = 160,
                        .lookup = lookup},
                       {.campo = "codice_nc", .modificabile = false, .visibile = false}});
    // The code row is looked up when the information row is added, not when the grid is built, so
    // the new row belongs to the code focused at that moment.
    m->impostaNuovaRiga([this](RowSet& righe, int r) {
        anagraficaNC::nuovaInformazione(dati_, gridCodici->rigaCorrente(), righe, r);
    });
    connect(m, &KvaRowSetModel::datiModificati, this, [this] { ImpostaDatiModificati(); });
    navBarInformazioni = new TFrameNavBarGriglia(pannello);
    navBarInformazioni->setObjectName("FrameNavBarGrigliaInformazioni");
    navBarInformazioni->ImpostaGriglia(gridInformazioni);
    anagNCSoloRighe(navBarInformazioni);
    gridInformazioni->impostaAggiuntaConInsert([this] { navBarInformazioni->nbiAggiungiClick(); }, "codice_info");
    riga->addWidget(gridInformazioni, 1);
    riga->addWidget(navBarInformazioni);
    dpInformazioni->setWidget(pannello);
    addDockWidget(Qt::RightDockWidgetArea, dpInformazioni);
}

void TFormAnagraficaNC::creaRegistro() {
    TFrameRegistroSpalla* r = frameRegistroClassi = aggiungiRegistro(
        "Registro Classi Non Conformità", "dockRegistroClassiNC", "frameRegistroClassiNC", Qt::LeftDockWidgetArea);
    // The registry is initialised and given its definition before Apri opens it.
    r->Inizializza(true);
    r->Applica(anagraficaNC::registroClassi());
    AssociatedRegistroPrincipale = r;
    r->Apri();
}

void TFormAnagraficaNC::showEvent(QShowEvent* evento) {
    TFormRegistro::showEvent(evento);
    dimensionaAllaPrimaApertura(0.8);
}

// ---- showing -----------------------------------------------------------------------------

void TFormAnagraficaNC::leggi(const QString& codiceClasse, bool nuova) {
    // Counts new and stored classes alike; DopoSalvataggio compares the count to learn whether a
    // read has taken place.
    ++letture_;
    // The information grid shows a row set of the class about to be replaced.
    gridInformazioni->impostaRowSet(nullptr);
    if (nuova)
        anagraficaNC::nuova(ConnessionePrincipale(), dati_);
    else
        anagraficaNC::carica(ConnessionePrincipale(), dati_, codiceClasse);
    // Reloaded with each class, so items added to the list meanwhile can be chosen.
    informazioni_->ricarica();
}

void TFormAnagraficaNC::mostra() {
    legami_->impostaRowSet(&dati_.classe);
    legami_->carica();
    // Without a class nothing typed would be kept anywhere.
    const bool conClasse = !dati_.classe.isEmpty();
    gbClasse->setEnabled(conClasse);
    KvaDBUtils::AbilitaModificaGriglia(gridCodici, conClasse);
    // The rows were refilled without going through the model, so it has to be told.
    gridCodici->modello()->aggiorna();
    // Called directly because the current row number may be the same as before, say 0 and again 0,
    // and no change signal can be counted on; leggi has left the information grid without rows.
    mostraInformazioni(gridCodici->rigaCorrente());
}

void TFormAnagraficaNC::mostraInformazioni(int rigaCodice) {
    RowSet* righe = anagraficaNC::informazioniDi(dati_, rigaCodice);
    // Rebinds only when the row set differs. The comparison is by address, which is why leggi
    // detaches the grid first: newly read rows could land where the old ones were and pass for
    // them.
    if (gridInformazioni->rowSet() != righe) gridInformazioni->impostaRowSet(righe);
    KvaDBUtils::AbilitaModificaGriglia(gridInformazioni, righe != nullptr);
}

// ---- the form protocol ------------------------------------------------------------------------

void TFormAnagraficaNC::leggiTestata(const QString& codice) {
    // Kept for the opening caption, which shows the code the class was opened by and not what is
    // being typed.
    codiceLetto_ = codice;
    leggi(codice, false);
}

void TFormAnagraficaNC::nuovaTestata() { leggi(QString(), true); }

QWidget* TFormAnagraficaNC::campoNuovo() const { return editCodiceClasse; }

void TFormAnagraficaNC::ApriPerInserimento(const ParametriGestione& Parametri) {
    TFormRegistro::ApriPerInserimento(Parametri);
    // Opened for a new class from elsewhere too, not only by "Nuovo".
    editCodiceClasse->setFocus();
}

void TFormAnagraficaNC::salvaDati() {
    // Brings a value still being typed into dati_; without it the save could miss the last edit.
    legami_->confermaEditorAttivo();
    // A refused save keeps every edit, for another try.
    TFormRegistro::salvaDati();
}

void TFormAnagraficaNC::DopoSalvataggio(const QVariant& chiave, bool eraNuovo) {
    // Taken before the base call, which may reload the class. With 4 before and 4 after, the class
    // is read here; with 5 after, it has been read already and a second read is skipped.
    const int prima = letture_;
    TFormRegistro::DopoSalvataggio(chiave, eraNuovo);
    const QString codice = Campo(chiave).asString();
    // The codes as stored, with what other stations added to them (read
    // already when the registry loaded the class anew).
    if (letture_ == prima) {
        leggi(codice, false);
        // Has to follow leggi, which leaves the information grid detached and the other widgets
        // not yet refreshed.
        mostra();
    }
    // Set last, so it replaces any caption set by a reload.
    setWindowTitle(anagraficaNC::didascaliaSalvata(codice));
}

// Goes by the stored code, not the typed one: a class stored as A and retyped as B without saving
// is deleted as A.
void TFormAnagraficaNC::eliminaSalvato(UnitOfWork& uow) { anagraficaNC::elimina(uow, dati_.codiceClasseSalvato()); }

// ---- print -------------------------------------------------------------------------------

void TFormAnagraficaNC::preparaStampa() {
    Connection& db = ConnessionePrincipale();
    // Both feeds are read from the database, so unsaved edits don't appear in print. They are kept
    // as members because the report is given their addresses.
    stampaClassi_ = anagraficaNC::leggiClassiStampa(db);
    stampaCodici_ = anagraficaNC::leggiCodiciStampa(db);
    report_.ImpostaDataset("rClassNC", &stampaClassi_);
    report_.ImpostaDataset("rCodNC", &stampaCodici_);
    // Without the main data module the report simply gets no company and logo datasets.
    if (MDPrincipale) {
        report_.ImpostaDataset("frxAzienda", &MDPrincipale->queryAzienda);
        report_.ImpostaDataset("frxLoghi", &MDPrincipale->queryLoghi);
    }
    report_.ImpostaVariabile("ActualUser", aree::utenteAttuale(db));
    logoReport::ImpostaLoghiDocumento(report_);
}

bool TFormAnagraficaNC::actStampaExecute() {
    // The base class decides first; when it declines, nothing is read or printed.
    if (!TFormRegistro::actStampaExecute()) return false;
    preparaStampa();
    StampaReport(&report_, anagraficaNC::NomeReport, true, false);
    return true;
}
