/*
 * Runs the maintenance summary window: filters on top, then tabs for hours per job order with
 * details, consumed materials and a Pareto chart. Cerca() turns the widgets into one filter set,
 * replaces the rows of the two main grids and loads the details of the focused job order; moving
 * to another row reloads only the details. The chart follows its own path through
 * RicalcolaGrafico(), which reads the widgets again. Grids and report share the member row sets,
 * so Stampa() prints the rows that the last search and the focused row left there.
 */
#include "maintenance/riepilogo/TFormRiepilogoManutenzioni.h"
#include "core/grafici/SvuotaGrafico.h"
#include "core/TMDPrincipale.h"
#include "core/report/LogoReport.h"
#include "risorse/Aree.h"
#include <QToolBar>
#include "core/TFrameRegistroSpalla.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/MimeRegistro.h"
#include "core/grid/RilascioRegistro.h"
#include "db/Connection.h"
#include "maintenance/definizioni/Manutenzioni.h"
#include "maintenance/riepilogo/RiepilogoManutenzioni.h"
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateEdit>
#include <QDockWidget>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTabWidget>
#include <QValueAxis>
#include <QVBoxLayout>

namespace rm = riepilogoManutenzioni;
namespace sm = scadenzeManutenzioni;

namespace {

// Each entry carries its code as item data, which is what the filters read; the text is for
// display only, "code - description", or the bare code when `testo` is empty.
void rmfRiempi(QComboBox* c, const RowSet& r, const QString& codice, const QString& testo) {
    // Without the blocker, clearing and refilling would emit currentIndexChanged and start the
    // handlers of the area, machine and group lists for a change the user did not make.
    const QSignalBlocker muto(c);
    c->clear();
    // The leading blank entry has no data. It reads back as an empty string or a null value, which
    // the queries take as "no filter".
    c->addItem(QString(), QVariant());
    for (int i = 0; i < r.rowCount(); ++i)
        c->addItem(r.at(i, codice).asString() + (testo.isEmpty() ? QString() : " - " + r.at(i, testo).asString()),
                   r.value(i, codice));
}

}  // namespace

// Widgets are created before the connections, and the connections before the lists are loaded.
// creaRegistri() comes last because it attaches drop handlers to fields created here.
TFormRiepilogoManutenzioni::TFormRiepilogoManutenzioni(QWidget* owner) : TFormKanvatra(owner) {
    setObjectName("FormRiepilogoManutenzioni");
    setWindowTitle("Riepilogo Manutenzioni");
    // Closing destroys the window, so it has to be created with new and no pointer to it may be
    // used after closing.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* barra = addToolBar("Strumenti");
    btnStampa = barra->addAction("&Stampa");
    // Stays disabled until Cerca() has run once, since before that there are no rows to print.
    btnStampa->setEnabled(false);
    connect(btnStampa, &QAction::triggered, this, [this] { eseguiGestito([this] { Stampa(); }); });
    auto* centro = new QWidget(this);
    setCentralWidget(centro);
    auto* v = new QVBoxLayout(centro);
    auto* filtri = new QGroupBox(centro);
    auto* hf = new QHBoxLayout(filtri);
    auto* f1 = new QFormLayout;
    auto* f2 = new QFormLayout;
    auto* f3 = new QFormLayout;
    // The day comes from the database, as it does in Cerca() and in the month and quarter buttons,
    // so the period does not depend on the workstation's clock.
    const QDate oggi = ConnessionePrincipale().oggi();
    editDal = new QDateEdit(oggi, filtri);
    editAl = new QDateEdit(oggi.addDays(7), filtri);
    editDal->setCalendarPopup(true);
    editAl->setCalendarPopup(true);
    auto* mese = new QPushButton("Mese Attuale", filtri);
    auto* trimestre = new QPushButton("Trimestre Attuale", filtri);
    f1->addRow("Dal/ Del", editDal);
    f1->addRow("Al", editAl);
    f1->addRow(mese, trimestre);
    editArea = new QComboBox(filtri);
    editRisorsa = new QComboBox(filtri);
    editGruppo = new QComboBox(filtri);
    editManutenzione = new QComboBox(filtri);
    f2->addRow("Area", editArea);
    f2->addRow("Risorse Tecn.", editRisorsa);
    f2->addRow("Gruppo Risor.", editGruppo);
    f2->addRow("Manutenzione", editManutenzione);
    editClasse = new QComboBox(filtri);
    editCentro = new QComboBox(filtri);
    editResponsabile = new QComboBox(filtri);
    editMateriale = new QLineEdit(filtri);
    f3->addRow("Tipo Manutenzione", editClasse);
    f3->addRow("Centro di Costo", editCentro);
    f3->addRow("Responsabile", editResponsabile);
    f3->addRow("Materiale Utilizzato", editMateriale);
    auto* tipo = new QVBoxLayout;
    rbStraordinarie = new QRadioButton("Manutenzioni Straordinarie", filtri);
    // Kept only as a local: rmfFiltri() recognises this choice by the other two buttons being off.
    // Qt makes radio buttons with the same parent exclusive, so these three do not interfere with
    // the pair on the Pareto tab.
    auto* tutte = new QRadioButton("Tutte", filtri);
    rbOrdinarie = new QRadioButton("Manutenzioni ordinarie", filtri);
    tutte->setChecked(true);
    auto* cerca = new QPushButton("Cerca", filtri);
    tipo->addWidget(rbStraordinarie);
    tipo->addWidget(tutte);
    tipo->addWidget(rbOrdinarie);
    tipo->addWidget(cerca);
    hf->addLayout(f1);
    hf->addLayout(f2);
    hf->addLayout(f3);
    hf->addLayout(tipo);
    v->addWidget(filtri);

    auto* schede = new QTabWidget(centro);
    auto* pTempi = new QSplitter(Qt::Vertical, schede);
    gridTempi = new KvaGriglia(pTempi, "gridTempi");
    gridTempi->modello()->impostaSolaLettura(true);
    gridTempi->modello()->impostaColonne(
        {{.campo = "codice_commessa", .didascalia = "Codice Commessa", .visibile = false},
         {.campo = "descrizione", .didascalia = "Descrizione Manutenzione", .larghezza = 260},
         {.campo = "data_avvio", .didascalia = "Data Avvio", .larghezza = 120},
         {.campo = "data_chiusura", .didascalia = "Data Chiusura", .larghezza = 120},
         {.campo = "totale_ore_lavorate", .didascalia = "Tot. Ore Uomo", .larghezza = 90},
         {.campo = "tempo_std", .didascalia = "Tempo Standard in Ore", .larghezza = 120},
         {.campo = "codice_unita_misura", .didascalia = "U.M.", .visibile = false},
         {.campo = "rapporto", .didascalia = "Indice Efficenza", .larghezza = 90}});
    // The grid works on the member row set; Cerca() replaces the content through the model and
    // then reads the result from tempi_.
    gridTempi->impostaRowSet(&tempi_);
    // The column is recognised by its field name, so columns can be added or moved above without
    // touching this function.
    gridTempi->modello()->impostaStileCella([this](int r, int c) {
        return gridTempi->modello()->colonne()[size_t(c)].campo == "rapporto" ? StileIndice(r) : QString();
    });
    auto* dettagli = new QGroupBox("Dettagli", pTempi);
    dettagli->setObjectName("gbDettagli");
    auto* vd = new QVBoxLayout(dettagli);
    auto* chi = new QHBoxLayout;
    editCommessaDettagli = new QLineEdit(dettagli);
    editCommessaDettagli->setObjectName("editCommessaDettagli");
    editArticoloDettagli = new QLineEdit(dettagli);
    editArticoloDettagli->setObjectName("editArticoloDettagli");
    for (QLineEdit* e : {editCommessaDettagli, editArticoloDettagli}) e->setReadOnly(true);
    chi->addWidget(new QLabel("Commessa", dettagli));
    chi->addWidget(editCommessaDettagli);
    chi->addWidget(new QLabel("Articolo", dettagli));
    chi->addWidget(editArticoloDettagli, 1);
    vd->addLayout(chi);
    auto* hd = new QHBoxLayout;
    vd->addLayout(hd, 1);
    gridLavorazioni = new KvaGriglia(dettagli, "gridLavorazioni");
    gridLavorazioni->modello()->impostaSolaLettura(true);
    gridLavorazioni->modello()->impostaColonne({{.campo = "id_lavorazione", .didascalia = "Lavorazione n°"},
                                                {.campo = "operatore", .didascalia = "Operatore"},
                                                {.campo = "data_ora_inizio", .didascalia = "Data Ora Inizio"},
                                                {.campo = "data_ora_fine", .didascalia = "Data Ora Fine"},
                                                {.campo = "ore_uomo", .didascalia = "Tot. Ore Uomo"}});
    gridLavorazioni->impostaRowSet(&lavorazioni_);
    gridMaterialiCommessa = new KvaGriglia(dettagli, "gridMaterialiCommessa");
    // Shared by the job order's parts and the overall materials list, whose queries return these
    // same fields.
    const std::vector<ColonnaGriglia> colonneMateriali = {
        {.campo = "codice_articolo", .didascalia = "Codice Articolo"},
        {.campo = "descrizione_articolo", .didascalia = "Descrizione Articolo"},
        {.campo = "revisione_articolo", .didascalia = "Rev."},
        {.campo = "quantita_movimento", .didascalia = "Q.tà"},
        {.campo = "costo", .didascalia = "Costo"}};
    gridMaterialiCommessa->modello()->impostaSolaLettura(true);
    gridMaterialiCommessa->modello()->impostaColonne(colonneMateriali);
    gridMaterialiCommessa->impostaRowSet(&materialiCommessa_);
    hd->addWidget(gridLavorazioni);
    hd->addWidget(gridMaterialiCommessa);
    schede->addTab(pTempi, "Riepilogo Tempi");
    gridMateriali = new KvaGriglia(schede, "gridMateriali");
    gridMateriali->modello()->impostaSolaLettura(true);
    gridMateriali->modello()->impostaColonne(colonneMateriali);
    gridMateriali->impostaRowSet(&materiali_);
    schede->addTab(gridMateriali, "Riepilogo Materiali");
    auto* pPareto = new QWidget(schede);
    auto* vp = new QVBoxLayout(pPareto);
    auto* hp = new QHBoxLayout;
    rbParetoCentro = new QRadioButton("Centro di Costo", pPareto);
    auto* rbArea = new QRadioButton("Area", pPareto);
    rbParetoCentro->setChecked(true);
    auto* ricalcola = new QPushButton("Ricalcola Grafico", pPareto);
    hp->addWidget(rbParetoCentro);
    hp->addWidget(rbArea);
    hp->addWidget(ricalcola);
    hp->addStretch();
    vp->addLayout(hp);
    // The view takes ownership of the chart, so it needs no separate deletion.
    grafico = new QChartView(new QChart, pPareto);
    grafico->chart()->setTitle("Pareto");
    vp->addWidget(grafico, 1);
    schede->addTab(pPareto, "Pareto");
    v->addWidget(schede, 1);

    connect(cerca, &QPushButton::clicked, this, [this] { eseguiGestito([this] { Cerca(); }); });
    connect(mese, &QPushButton::clicked, this, [this] { MeseAttuale(); });
    connect(trimestre, &QPushButton::clicked, this, [this] { TrimestreAttuale(); });
    connect(ricalcola, &QPushButton::clicked, this, [this] { eseguiGestito([this] { RicalcolaGrafico(); }); });
    // `clicked` fires only for the button the user presses. `toggled` would also fire for the one
    // being switched off and run the query twice.
    connect(rbParetoCentro, &QRadioButton::clicked, this, [this] { eseguiGestito([this] { RicalcolaGrafico(); }); });
    connect(rbArea, &QRadioButton::clicked, this, [this] { eseguiGestito([this] { RicalcolaGrafico(); }); });
    // Focusing another job order reloads the two detail grids; the main lists are not queried
    // again.
    connect(gridTempi, &KvaGriglia::rigaCorrenteCambiata, this, [this] { eseguiGestito([this] { CaricaDettagli(); }); });
    connect(editArea, &QComboBox::currentIndexChanged, this, [this] { eseguiGestito([this] { caricaCascata(); }); });
    // Machine and group exclude each other: choosing one blanks the other, so the fields show what
    // the SQL will apply, where a given group replaces the machine. Going back to the blank entry
    // leaves the other list alone.
    connect(editRisorsa, &QComboBox::currentIndexChanged, this, [this] {
        if (editRisorsa->currentIndex() > 0) {
            // Blocks the group's own handler while it is reset from here; the handler below does
            // the same in the other direction.
            const QSignalBlocker muto(editGruppo);
            editGruppo->setCurrentIndex(0);
        }
    });
    connect(editGruppo, &QComboBox::currentIndexChanged, this, [this] {
        if (editGruppo->currentIndex() > 0) {
            const QSignalBlocker muto(editRisorsa);
            editRisorsa->setCurrentIndex(0);
        }
    });
    // Filling is silent, so the connections made above do not react to it and caricaListe() has to
    // load the dependent lists itself.
    eseguiGestito([this] { caricaListe(); });
    creaRegistri();
    resize(1280, 860);
}

// Creates two side registers whose rows can be dragged onto the material and cost centre filters.
// Each one is given its fields, source, order, columns and search filter before Apri() is called.
void TFormRiepilogoManutenzioni::creaRegistri() {
    // Common construction of a register in its dock. The docks start hidden and carry distinct
    // object names, which QMainWindow needs to tell them apart when saving or restoring a layout.
    auto registro = [this](const QString& titolo, const QString& nomeDock, const QString& nome) {
        auto* dock = new QDockWidget(titolo, this);
        dock->setObjectName(nomeDock);
        auto* r = new TFrameRegistroSpalla(dock, nome);
        r->Inizializza(false);
        dock->setWidget(r);
        addDockWidget(Qt::RightDockWidgetArea, dock);
        dock->hide();
        return r;
    };
    registroMateriali = registro("Registro Materiali", "dpRegistroMateriali", "frameRegistroMateriali");
    registroMateriali->ImpostaCampi("codice_articolo, descrizione_articolo");
    // The source is a subquery with an alias in place of a table name. It offers articles whose
    // class does not generate a bill; an article without a class, or with the flag left null, is
    // offered too because COALESCE reads it as false.
    registroMateriali->ImpostaTabella("(SELECT a.codice_articolo, a.descrizione_articolo FROM articoli a"
                                      "  LEFT JOIN classi_articolo c ON c.codice_classe_articolo = a.codice_classe_articolo"
                                      " WHERE NOT COALESCE(c.genera_distinta, false)) AS materiali");
    registroMateriali->ImpostaOrdinamento("codice_articolo");
    registroMateriali->AggiungiColonna("codice_articolo", "Codice Articolo", true, true, 110);
    registroMateriali->AggiungiColonna("descrizione_articolo", "Descrizione Articolo", false, true, 200);
    registroMateriali->AggiungiFiltro("codice_articolo,descrizione_articolo", "Codice o Descrizione Articolo");
    registroMateriali->Apri();
    registroCentriCosto = registro("Registro Centri di Costo", "dpRegistroCentriCosto", "frameRegistroCentriCosto");
    registroCentriCosto->ImpostaCampi("codice_centro_di_costo, descrizione_centro_di_costo");
    registroCentriCosto->ImpostaTabella("centri_di_costo");
    registroCentriCosto->ImpostaOrdinamento("codice_centro_di_costo");
    registroCentriCosto->AggiungiColonna("codice_centro_di_costo", "Codice", true, true, 80);
    registroCentriCosto->AggiungiColonna("descrizione_centro_di_costo", "Descrizione Centro di Costo", false, true, 200);
    registroCentriCosto->AggiungiFiltro("codice_centro_di_costo,descrizione_centro_di_costo", "Codice o Descrizione");
    registroCentriCosto->Apri();
    // Each target names the register it takes rows from, so a cost centre is not meant to land in
    // the material field or the reverse. The two handlers below return whether the drop was used.
    new RilascioRegistro(editMateriale, [this](const PayloadRegistro& p) { return RilascioMateriale(p); },
                         {registroMateriali->objectName()});
    new RilascioRegistro(editCentro, [this](const PayloadRegistro& p) { return RilascioCentroCosto(p); },
                         {registroCentriCosto->objectName()});
}

// Only the first dragged row counts. An empty payload or a row without a code is refused and
// leaves the field as it was; an accepted drop fills the filter but does not start a search.
bool TFormRiepilogoManutenzioni::RilascioMateriale(const PayloadRegistro& payload) {
    if (payload.isEmpty()) return false;
    const QString codice = Campo(payload.valore(0, "codice_articolo")).asString();
    if (codice.isEmpty()) return false;
    editMateriale->setText(codice);
    return true;
}

bool TFormRiepilogoManutenzioni::RilascioCentroCosto(const PayloadRegistro& payload) {
    if (payload.isEmpty()) return false;
    // The list shows descriptions: the dropped centre's entry is chosen.
    const int i = editCentro->findData(payload.valore(0, "codice_centro_di_costo"));
    // findData() returns -1 for a centre that is not among the loaded entries. Refusing the drop
    // then keeps the current choice, whereas setting index -1 would clear it.
    if (i < 0) return false;
    editCentro->setCurrentIndex(i);
    return true;
}

// Loads the lists that do not depend on the area, then the three that do. caricaCascata() must
// come after the area list is filled, because it reads the area's current entry.
void TFormRiepilogoManutenzioni::caricaListe() {
    Connection& db = ConnessionePrincipale();
    rmfRiempi(editArea, db.query("SELECT codice_area, nome_area FROM aree ORDER BY 1"), "codice_area", "nome_area");
    rmfRiempi(editClasse,
              db.query("SELECT codice_classe_articolo, nome_classe_articolo FROM classi_articolo"
                       " WHERE id_tipo_classe_articolo = 1 ORDER BY 1"),
              "codice_classe_articolo", "nome_classe_articolo");
    rmfRiempi(editCentro,
              db.query("SELECT codice_centro_di_costo, descrizione_centro_di_costo FROM centri_di_costo ORDER BY 1"),
              "codice_centro_di_costo", "descrizione_centro_di_costo");
    rmfRiempi(editResponsabile, manutenzioni::leggiResponsabili(db), "id_operatore", "cognome_nome");
    caricaCascata();
}

// Narrows machines, groups and maintenances to the chosen area, or loads them all for the blank
// one. Refilling puts all three back on their blank entry, so a choice made under the previous
// area is lost and cannot stay as a hidden filter.
void TFormRiepilogoManutenzioni::caricaCascata() {
    Connection& db = ConnessionePrincipale();
    const Params area{{"area", editArea->currentData().toString()}};
    rmfRiempi(editRisorsa,
              db.query("SELECT codice_risorsa_tecnologica, descrizione_risorsa_tecnologica FROM risorse_tecnologiche"
                       " WHERE COALESCE(:area, '') = '' OR codice_area = :area ORDER BY 1",
                       area),
              "codice_risorsa_tecnologica", "descrizione_risorsa_tecnologica");
    // A group has no description of its own here, so the empty text argument shows the bare code;
    // DISTINCT is needed because the codes are read from the machines.
    rmfRiempi(editGruppo,
              db.query("SELECT DISTINCT codice_gruppo_risorse_tecnologiche FROM risorse_tecnologiche"
                       " WHERE codice_gruppo_risorse_tecnologiche IS NOT NULL"
                       "   AND (COALESCE(:area, '') = '' OR codice_area = :area) ORDER BY 1",
                       area),
              "codice_gruppo_risorse_tecnologiche", {});
    // Offers only articles linked to at least one machine of the area, the same link the lists
    // require of a job order's article.
    rmfRiempi(editManutenzione,
              db.query("SELECT DISTINCT m.codice_articolo FROM manutenzioni_x_risorse_tecnologiche m"
                       "  JOIN risorse_tecnologiche t ON t.codice_risorsa_tecnologica = m.codice_risorsa_tecnologica"
                       " WHERE COALESCE(:area, '') = '' OR t.codice_area = :area ORDER BY 1",
                       area),
              "codice_articolo", {});
}

// Only sets the two dates; the lists keep their rows until the next Cerca(). TrimestreAttuale()
// behaves the same way.
void TFormRiepilogoManutenzioni::MeseAttuale() {
    const sm::Periodo p = sm::meseAttuale(ConnessionePrincipale().oggi());
    editDal->setDate(p.dal);
    editAl->setDate(p.al);
}

void TFormRiepilogoManutenzioni::TrimestreAttuale() {
    const sm::Periodo p = sm::trimestreAttuale(ConnessionePrincipale().oggi());
    editDal->setDate(p.dal);
    editAl->setDate(p.al);
}

namespace {

// Single place where widgets become filters, used by both the search and the chart. It reads the
// item data rather than the visible text, so a combo's description never reaches the SQL.
rm::Filtri rmfFiltri(const TFormRiepilogoManutenzioni& w) {
    rm::Filtri f;
    f.periodo = {w.editDal->date(), w.editAl->date()};
    f.area = w.editArea->currentData().toString();
    f.risorsa = w.editRisorsa->currentData().toString();
    f.gruppo = w.editGruppo->currentData().toString();
    f.manutenzione = w.editManutenzione->currentData().toString();
    f.classe = w.editClasse->currentData().toString();
    f.centroCosto = w.editCentro->currentData().toString();
    // Kept as a QVariant and not turned into text: the SQL casts it to an integer, and null is
    // what means "anyone".
    f.responsabile = w.editResponsabile->currentData();
    // Trimmed because the queries compare the code for equality, and a stray space would match
    // nothing.
    f.materiale = w.editMateriale->text().trimmed();
    f.tipo = w.rbStraordinarie->isChecked() ? rm::Tipo::Straordinarie
             : w.rbOrdinarie->isChecked()   ? rm::Tipo::Ordinarie
                                            : rm::Tipo::Tutte;
    return f;
}

}  // namespace

// Filters and day are read once and passed to both queries, so the two lists describe the same
// selection and period.
void TFormRiepilogoManutenzioni::Cerca() {
    const rm::Filtri f = rmfFiltri(*this);
    Connection& db = ConnessionePrincipale();
    const QDate oggi = db.oggi();
    gridTempi->modello()->sostituisci(rm::tempi(db, f, oggi));
    gridMateriali->modello()->sostituisci(rm::materiali(db, f, oggi));
    if (!tempi_.isEmpty()) gridTempi->impostaRigaCorrente(0);
    // Called directly instead of relying on the row change signal: an empty result has no row to
    // select, yet the details of the previous search still have to be replaced.
    CaricaDettagli();
    // Enabled even when nothing was found; Stampa() itself returns on an empty list.
    btnStampa->setEnabled(true);
}

// Prints from the row sets already loaded and runs no list query again. The detail sections
// therefore cover just the focused job order, while the first two datasets hold the whole search.
void TFormRiepilogoManutenzioni::Stampa() {
    if (tempi_.isEmpty()) return;
    Connection& db = ConnessionePrincipale();
    // The report is handed the addresses of member row sets, which live as long as the window. The
    // dataset and variable names are the link to the template and have to change together with it.
    report_.ImpostaDataset("frxTempiCommesse", &tempi_);
    report_.ImpostaDataset("frxMaterialiCommesse", &materiali_);
    report_.ImpostaDataset("frxDettagliLavorazioni", &lavorazioni_);
    report_.ImpostaDataset("frxDettagliMateriali", &materialiCommessa_);
    report_.ImpostaVariabile("PeriodoInizio", editDal->date().toString("dd/MM/yyyy"));
    report_.ImpostaVariabile("PeriodoFine", editAl->date().toString("dd/MM/yyyy"));
    report_.ImpostaVariabile("AreaAziendale", editArea->currentText());
    report_.ImpostaVariabile("GruppoRisorse", editGruppo->currentText());
    report_.ImpostaVariabile("RisorsaTecnologica", editRisorsa->currentText());
    report_.ImpostaVariabile("TipoManutenzione", editClasse->currentText());
    report_.ImpostaVariabile("CentroCosto", editCentro->currentText());
    report_.ImpostaVariabile("Responsabile", editResponsabile->currentText());
    const QString materiale = editMateriale->text().trimmed();
    // The description is looked up only when a code was typed, so a blank filter prints as blank
    // and costs no query.
    report_.ImpostaVariabile(
        "Materiale", materiale.isEmpty()
                         ? QString()
                         : materiale + " " +
                               db.scalar<QString>("SELECT descrizione_articolo FROM articoli WHERE codice_articolo = :a",
                                                  {{"a", materiale}}));
    // The sum runs over materiali_, the parts of every job order found, not over the parts of the
    // focused one.
    report_.ImpostaVariabile("TotaleMaterialiCommessa", rm::totaleMateriali(materiali_).toString());
    report_.ImpostaVariabile("ActualUser", aree::utenteAttuale(db));
    logoReport::ImpostaVariabileLogo(report_);
    StampaReport(&report_, "Riepilogo_Manutenzioni.fr3", true, false);
}

// The bounds check answers with no style for a row outside the current list, for instance if a
// cell is asked for while the rows are being replaced.
QString TFormRiepilogoManutenzioni::StileIndice(int riga) const {
    if (riga < 0 || riga >= tempi_.rowCount()) return {};
    return rm::stileIndice(tempi_.value(riga, "rapporto"));
}

// Fills the header fields and both detail grids from the focused row of the times list. A job
// order listed twice because of two units shows the same details on either row.
void TFormRiepilogoManutenzioni::CaricaDettagli() {
    const int r = gridTempi->rigaCorrente();
    // Testing the row set as well as the row number avoids reading a row that no longer exists
    // when the list has just become empty. The blank code still goes through the queries below, so
    // the old details are replaced.
    const QString codice = r < 0 || tempi_.isEmpty() ? QString() : tempi_.at(r, "codice_commessa").asString();
    editCommessaDettagli->setText(codice);
    editArticoloDettagli->setText(r < 0 || tempi_.isEmpty() ? QString() : tempi_.at(r, "codice_articolo").asString());
    Connection& db = ConnessionePrincipale();
    gridLavorazioni->modello()->sostituisci(rm::lavorazioni(db, codice));
    gridMaterialiCommessa->modello()->sostituisci(rm::materialiCommessa(db, codice));
}

// Draws bars in descending order with a line of their running total. The query runs anew on each
// call with the current widgets, independently of the last Cerca().
void TFormRiepilogoManutenzioni::RicalcolaGrafico() {
    pareto_ = rm::pareto(ConnessionePrincipale(), rmfFiltri(*this), rbParetoCentro->isChecked(),
                         ConnessionePrincipale().oggi());
    QChart* chart = grafico->chart();
    // The series and axes below are created anew each time, so the old ones have to go first or
    // they would pile up in the chart.
    grafici::svuotaGrafico(chart);
    auto* barre = new QBarSet("Ore Uomo");
    auto* cumulata = new QLineSeries;
    QStringList etichette;
    double totale = 0;
    // Rows arrive already sorted by hours. With 6, 3 and 1 the bars are 6, 3, 1 and the line
    // passes through 6, 9 and 10.
    for (int i = 0; i < pareto_.rowCount(); ++i) {
        const double t = pareto_.at(i, "tempi").asFloat();
        *barre << t;
        totale += t;
        // The row index is the x value because a category axis places its n-th category at
        // position n, counting from 0; each point thus falls on the centre of its bar.
        cumulata->append(i, totale);
        etichette << pareto_.at(i, "x").asString();
    }
    auto* serie = new QBarSeries;
    serie->append(barre);
    chart->addSeries(serie);
    chart->addSeries(cumulata);
    auto* assex = new QBarCategoryAxis;
    assex->append(etichette);
    auto* assey = new QValueAxis;
    // The last point of the line equals the total, so the scale ends there: 10 in the case of 6, 3
    // and 1. With no hours it ends at 1, to avoid a range of zero height.
    assey->setRange(0, totale > 0 ? totale : 1);
    // Series and axes must belong to the chart before attachAxis() can join them, so these calls
    // stay after addSeries() and before the attachments. The chart then owns both and frees them.
    chart->addAxis(assex, Qt::AlignBottom);
    chart->addAxis(assey, Qt::AlignLeft);
    serie->attachAxis(assex);
    serie->attachAxis(assey);
    // The line uses the bars' own axes, so its heights are in the same hours and not in percent of
    // the total.
    cumulata->attachAxis(assex);
    cumulata->attachAxis(assey);
}
