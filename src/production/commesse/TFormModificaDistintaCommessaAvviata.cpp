/*
 * Collects new phases and components for the bill of materials of a job order and writes them only
 * on confirmation. Apri takes the job-order code and opens the two registers; rows dragged from
 * them are appended to fasi_ and componenti_. The phase number alone ties a component to its
 * phase, and rigaFase_ marks the phase row whose components are visible and to which dropped
 * articles go. A phase must therefore be added, numbered and given a resource class before an
 * article can be dropped on it. Conferma copies both sets into plain lists, has them checked,
 * writes them and closes the window.
 */
#include "production/commesse/TFormModificaDistintaCommessaAvviata.h"
#include "core/KvaMessageDialog.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/TMDPrincipale.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/KvaRowSetModel.h"
#include "core/grid/MimeRegistro.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "production/RegistriDistinta.h"
#include "production/commesse/DistintaCommessaAvviata.h"
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTreeView>
#include <QVBoxLayout>

namespace Dlg = KvaMessageDialog;

namespace {

// Makes an empty row set with typed columns, as no query supplies them for rows that exist only in
// memory.
RowSet avviataTabella(std::initializer_list<std::pair<const char*, unsigned>> colonne) {
    std::vector<RowSet::Colonna> c;
    for (const auto& [nome, oid] : colonne) c.push_back({.nome = nome, .oid = oid});
    return RowSet(std::move(c));
}

// PostgreSQL's built-in type OIDs for int4, numeric, text and bool, so that these sets are typed
// like the ones read from the database.
constexpr unsigned OidInt = 23, OidNum = 1700, OidTesto = 25, OidBool = 16;

}  // namespace

// Both row sets get their columns before the grids are bound to them, and the signals are
// connected last, when the widgets they touch exist.
TFormModificaDistintaCommessaAvviata::TFormModificaDistintaCommessaAvviata(QWidget* owner) : TFormKanvatra(owner) {
    setObjectName("FormModificaDistintaCommessaAvviata");
    setWindowTitle("Modifica Distinta Commessa Avviata");
    setWindowFlag(Qt::Window);
    // Closing also destroys the window, so a caller must not use its pointer after a close or a
    // successful Conferma.
    setAttribute(Qt::WA_DeleteOnClose);
    fasi_ = avviataTabella({{"fase", OidInt},
                            {"codice_attivita", OidTesto},
                            {"descrizione_fase", OidTesto},
                            {"quantita", OidNum},
                            {"codice_unita_misura", OidTesto},
                            {"percentuale_uomo_setup", OidInt},
                            {"codice_magazzino", OidTesto},
                            {"codice_classe_risorsa", OidTesto},
                            {"fase_saltabile", OidBool}});
    // The phase and the destination warehouse travel with each component but are not grid columns;
    // the phase shows only through the filtering of the rows.
    componenti_ = avviataTabella({{"fase", OidInt},
                                  {"codice_articolo", OidTesto},
                                  {"descrizione_articolo", OidTesto},
                                  {"revisione_articolo", OidInt},
                                  {"quantita", OidNum},
                                  {"codice_unita_misura", OidTesto},
                                  {"magazzino_destinazione", OidTesto}});

    auto* centro = new QWidget(this);
    setCentralWidget(centro);
    auto* v = new QVBoxLayout(centro);
    auto* divisore = new QSplitter(Qt::Vertical, centro);
    auto* sopra = new QSplitter(Qt::Horizontal, divisore);
    auto* sotto = new QSplitter(Qt::Horizontal, divisore);
    gridFasi = new KvaGriglia(sopra, "gridFasi");
    // The phase number must stay the first column: the dataChanged handler below recognises it by
    // index 0, not by name.
    gridFasi->modello()->impostaColonne(
        {{.campo = "fase", .didascalia = "Fase", .larghezza = 50},
         {.campo = "codice_attivita", .didascalia = "Codice Attivita", .modificabile = false, .larghezza = 100},
         {.campo = "descrizione_fase", .didascalia = "Descrizione", .modificabile = false, .larghezza = 180},
         {.campo = "quantita", .didascalia = "Quantita", .larghezza = 70},
         {.campo = "codice_unita_misura", .didascalia = "U.M.", .modificabile = false, .larghezza = 50},
         {.campo = "percentuale_uomo_setup", .didascalia = "% Uomo", .larghezza = 60},
         {.campo = "codice_magazzino", .didascalia = "Magazzino Di Linea", .larghezza = 100},
         {.campo = "codice_classe_risorsa", .didascalia = "Classe Risorse", .larghezza = 100},
         {.campo = "fase_saltabile", .didascalia = "Saltabile", .larghezza = 60}});
    gridFasi->impostaRowSet(&fasi_);
    // The target row of the drop is ignored: dropped activities are appended at the end.
    gridFasi->impostaGestoreRilascio([this](const PayloadRegistro& p, int) { return rilascioAttivita(p); });
    gridComponenti = new KvaGriglia(sotto, "gridComponenti");
    gridComponenti->modello()->impostaColonne(
        {{.campo = "codice_articolo", .didascalia = "Codice Articolo", .modificabile = false, .larghezza = 110},
         {.campo = "descrizione_articolo", .didascalia = "Descrizione Articolo", .modificabile = false,
          .larghezza = 200},
         {.campo = "revisione_articolo", .didascalia = "Revisione Articolo", .modificabile = false, .larghezza = 60},
         {.campo = "quantita", .didascalia = "Quantita", .larghezza = 70},
         {.campo = "codice_unita_misura", .didascalia = "U.M.", .modificabile = false, .larghezza = 50}});
    gridComponenti->impostaRowSet(&componenti_);
    gridComponenti->impostaGestoreRilascio([this](const PayloadRegistro& p, int) { return rilascioArticolo(p); });
    // A splitter places its children in the order they are added, so making the registers after
    // the grids puts each one to the right of its grid.
    creaRegistri(sopra, sotto);
    v->addWidget(divisore, 1);

    auto* pulsanti = new QHBoxLayout;
    btnConferma = new QPushButton("CONFERMA", centro);
    btnConferma->setObjectName("btnConferma");
    btnAnnulla = new QPushButton("ANNULLA", centro);
    btnAnnulla->setObjectName("btnAnnulla");
    pulsanti->addStretch();
    pulsanti->addWidget(btnConferma);
    pulsanti->addWidget(btnAnnulla);
    v->addLayout(pulsanti);
    connect(btnAnnulla, &QPushButton::clicked, this, &QWidget::close);
    connect(btnConferma, &QPushButton::clicked, this, [this] { Conferma(); });
    connect(gridFasi, &KvaGriglia::rigaCorrenteCambiata, this, [this](int riga) { SelezionaFase(riga); });
    connect(gridFasi->modello(), &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& da, const QModelIndex&) {
                // Only an edit that starts in the phase column calls for a check; a change of
                // quantity, column 3, passes through here without a query.
                if (da.column() == 0) VerificaFase(da.row());
            });
    resize(1000, 700);
}

// The object names given here are also the identity of the drag source: the two drop methods
// compare them with the payload's register name.
void TFormModificaDistintaCommessaAvviata::creaRegistri(QWidget* attivita, QWidget* articoli) {
    frameRegistroAttivita = registriDistinta::creaRegistroAttivita(attivita, "frameRegistroAttivita");
    frameRegistroAttivita->AggiungiFiltro("codice_attivita,nome_attivita", "Codice o Descrizione Attivita");

    frameRegistroArticoli = registriDistinta::creaRegistroArticoli(articoli, "frameRegistroArticoli");
}

// The code is stored before anything is shown because VerificaFase and Conferma both pass it to
// the database functions.
void TFormModificaDistintaCommessaAvviata::Apri(const QString& codiceCommessa, QWidget* frameDistinta) {
    codice_ = codiceCommessa;
    frameDistinta_ = frameDistinta;
    frameRegistroAttivita->Apri();
    frameRegistroArticoli->Apri();
    // Centres the window on the area not taken by the desktop's bars. On an area of 1920x1040 at
    // the origin a 1000x700 window goes to (959-499, 519-349) = (460, 170). Without a screen the
    // position is left to the system.
    if (const QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
    show();
}

// Gives 0 when no phase row is current; callers treat every value not above zero as no usable
// phase.
int TFormModificaDistintaCommessaAvviata::faseCorrente() const {
    if (rigaFase_ < 0 || rigaFase_ >= fasi_.rowCount()) return 0;
    return fasi_.at(rigaFase_, "fase").asInteger();
}

// Hides rows in the view only, so Conferma still collects the components of all phases. With
// components of phases 10, 20, 10 and phase 10 current, row 1 is hidden; with no usable phase all
// are. Run it again after adding component rows or changing the current row or its number, or the
// view shows the wrong components.
void TFormModificaDistintaCommessaAvviata::filtraComponenti() {
    const int fase = faseCorrente();
    for (int i = 0; i < componenti_.rowCount(); ++i)
        gridComponenti->vista()->setRowHidden(i, QModelIndex(),
                                              fase <= 0 || componenti_.at(i, "fase").asInteger() != fase);
}

// Takes -1 for no selection, which hides all components.
void TFormModificaDistintaCommessaAvviata::SelezionaFase(int riga) {
    rigaFase_ = riga;
    filtraComponenti();
}

// Returns false for a payload from another register. The phase number of the new rows stays null
// for the user to type, and until then articles cannot be dropped on them.
bool TFormModificaDistintaCommessaAvviata::rilascioAttivita(const PayloadRegistro& payload) {
    if (payload.registro != frameRegistroAttivita->objectName()) return false;
    for (int i = 0; i < payload.righe.size(); ++i) {
        const int r = fasi_.appendRow();
        fasi_.setValue(r, "codice_attivita", payload.valore(i, "codice_attivita"));
        fasi_.setValue(r, "descrizione_fase", payload.valore(i, "nome_attivita"));
        fasi_.setValue(r, "quantita", payload.valore(i, "quantita_default_attivita"));
        fasi_.setValue(r, "codice_unita_misura", payload.valore(i, "codice_unita_misura"));
        fasi_.setValue(r, "percentuale_uomo_setup", 100);
        fasi_.setValue(r, "codice_magazzino", payload.valore(i, "magazzino_di_riferimento"));
        fasi_.setValue(r, "codice_classe_risorsa", payload.valore(i, "classe_risorsa_di_default"));
        fasi_.setValue(r, "fase_saltabile", false);
    }
    // The rows were written straight into the set, so the model has to be told before the grid can
    // show them.
    gridFasi->modello()->aggiorna();
    // With nothing current yet the first row becomes the target for articles; an existing
    // selection is left alone.
    if (rigaFase_ < 0 && fasi_.rowCount() > 0) SelezionaFase(0);
    return true;
}

// Returns true also after a warning: the drop came from the right register and has been dealt
// with, though no row was added.
bool TFormModificaDistintaCommessaAvviata::rilascioArticolo(const PayloadRegistro& payload) {
    if (payload.registro != frameRegistroArticoli->objectName()) return false;
    const int fase = faseCorrente();
    if (fase <= 0) {
        Dlg::MessaggioDlg("Attenzione definire prima la fase per l'attività selezionata", Dlg::TipoInformazione,
                          Dlg::Ok);
        return true;
    }
    // rigaFase_ can be used without a range check here, since a phase above zero proves that the
    // row exists.
    if (fasi_.at(rigaFase_, "codice_classe_risorsa").asString().isEmpty()) {
        Dlg::MessaggioDlg("Attenzione definire prima una classe risorsa per l'attività selezionata",
                          Dlg::TipoInformazione, Dlg::Ok);
        return true;
    }
    for (int i = 0; i < payload.righe.size(); ++i) {
        const int r = componenti_.appendRow();
        const QVariant revisione = payload.valore(i, "revisione_articolo");
        componenti_.setValue(r, "fase", fase);
        componenti_.setValue(r, "codice_articolo", payload.valore(i, "codice_articolo"));
        componenti_.setValue(r, "descrizione_articolo", payload.valore(i, "descrizione_articolo"));
        // An article without a revision is stored with revision 0, so the column is never null for
        // rows made here.
        componenti_.setValue(r, "revisione_articolo", Campo(revisione).isNull() ? QVariant(0) : revisione);
        // The register gives no quantity for the component; it starts at zero and is typed in the
        // grid.
        componenti_.setValue(r, "quantita", QVariant::fromValue(Decimal(0)));
        componenti_.setValue(r, "codice_unita_misura", payload.valore(i, "codice_unita_misura"));
        componenti_.setValue(r, "magazzino_destinazione", payload.valore(i, "magazzino_destinazione"));
    }
    gridComponenti->modello()->aggiorna();
    // The new rows belong to the current phase, and the filter has to be applied again to cover
    // them.
    filtraComponenti();
    return true;
}

// A null phase is skipped, which also ends any repeated call caused by clearing the cell below.
// Only a validation refusal is handled here; other errors reach the caller.
void TFormModificaDistintaCommessaAvviata::VerificaFase(int riga) {
    if (riga < 0 || riga >= fasi_.rowCount() || fasi_.at(riga, "fase").isNull()) return;
    try {
        distintaAvviata::verificaFase(ConnessionePrincipale(), codice_, fasi_.at(riga, "fase").asInteger());
    } catch (const EKvaValidation& e) {
        fasi_.setValue(riga, "fase", QVariant());
        gridFasi->modello()->rigaCambiata(riga);
        Dlg::MessaggioDlg(e.messaggio(), Dlg::TipoErrore, Dlg::Ok);
    }
    // The typed or cleared number may change which components match, so the filter runs after
    // either outcome.
    if (riga == rigaFase_) filtraComponenti();
}

// Removes the phase and the components with its number. A phase without a number has no components
// to look for and goes alone.
void TFormModificaDistintaCommessaAvviata::EliminaFase(int riga) {
    if (riga < 0 || riga >= fasi_.rowCount()) return;
    const QVariant fase = fasi_.value(riga, "fase");
    // Runs from the bottom so that a deletion does not move rows still to be visited. With matches
    // at 1 and 2, deleting 1 first would bring the other into position 1 while the loop went on to
    // 2.
    for (int i = componenti_.rowCount() - 1; i >= 0; --i)
        if (!Campo(fase).isNull() && componenti_.at(i, "fase").asInteger() == Campo(fase).asInteger())
            componenti_.deleteRow(i);
    fasi_.deleteRow(riga);
    gridComponenti->modello()->aggiorna();
    gridFasi->modello()->aggiorna();
    // The old rigaFase_ may now be past the end or point to another phase, so the selection
    // restarts from the first row, or from none.
    SelezionaFase(fasi_.rowCount() > 0 ? 0 : -1);
}

// On false the window stays open with its rows untouched, so the user can correct them and confirm
// again.
bool TFormModificaDistintaCommessaAvviata::Conferma() {
    QList<distintaAvviata::NuovaFase> fasi;
    for (int i = 0; i < fasi_.rowCount(); ++i) {
        distintaAvviata::NuovaFase f;
        // Kept as a variant so that a phase still without a number reaches the check as null and
        // not as a number.
        f.fase = fasi_.value(i, "fase");
        f.codiceAttivita = fasi_.at(i, "codice_attivita").asString();
        f.descrizioneFase = fasi_.at(i, "descrizione_fase").asString();
        f.quantita = fasi_.at(i, "quantita").asDecimal();
        f.codiceUnitaMisura = fasi_.at(i, "codice_unita_misura").asString();
        f.percentualeUomoSetup = fasi_.at(i, "percentuale_uomo_setup").asInteger();
        f.codiceMagazzino = fasi_.at(i, "codice_magazzino").asString();
        f.codiceClasseRisorsa = fasi_.at(i, "codice_classe_risorsa").asString();
        f.faseSaltabile = fasi_.at(i, "fase_saltabile").asBoolean();
        fasi << f;
    }
    QList<distintaAvviata::NuovoComponente> componenti;
    for (int i = 0; i < componenti_.rowCount(); ++i) {
        distintaAvviata::NuovoComponente c;
        c.fase = componenti_.at(i, "fase").asInteger();
        c.codiceArticolo = componenti_.at(i, "codice_articolo").asString();
        c.descrizioneArticolo = componenti_.at(i, "descrizione_articolo").asString();
        c.revisioneArticolo = componenti_.at(i, "revisione_articolo").asInteger();
        c.quantita = componenti_.at(i, "quantita").asDecimal();
        c.codiceUnitaMisura = componenti_.at(i, "codice_unita_misura").asString();
        c.magazzinoDestinazione = componenti_.at(i, "magazzino_destinazione").asString();
        componenti << c;
    }
    // The check needs only the two lists, so refused rows are reported before the database is
    // involved.
    try {
        distintaAvviata::controlla(fasi, componenti);
    } catch (const EKvaValidation& e) {
        Dlg::MessaggioDlg(e.messaggio(), Dlg::TipoErrore, Dlg::Ok);
        return false;
    }
    try {
        distintaAvviata::conferma(ConnessionePrincipale(), codice_, fasi, componenti);
    } catch (const EKvaError& e) {
        Dlg::MessaggioDlg(e.messaggio(), Dlg::TipoErrore, Dlg::Ok);
        return false;
    }
    // The pointer is null if the frame has been destroyed meanwhile. The method is called by name
    // because only a QWidget is known here, and directly, so the reload has run before the window
    // closes.
    if (frameDistinta_)
        QMetaObject::invokeMethod(frameDistinta_, "CaricaDistinta", Qt::DirectConnection, Q_ARG(QString, codice_),
                                  Q_ARG(int, 0), Q_ARG(bool, false));
    // Delete-on-close defers the destruction to the event loop, so returning from this method
    // afterwards is still valid.
    close();
    return true;
}
