// The serial section of the recording window: the registry of the job
// order's serials, the worked serials with their requests, and the serial
// non-conformities with their information.
#include "core/KvaMessageDialog.h"
#include "core/ListaLookup.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/TMDPrincipale.h"
#include "core/grid/EditorLookup.h"
#include "core/grid/KvaGriglia.h"
#include "db/Connection.h"
#include "shared_units/KvaDBUtils.h"
#include "shopfloor/PannelliAvanzamento.h"
#include "shopfloor/TFormAvanzamentoProduzioneManuale.h"
#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

namespace Dlg = KvaMessageDialog;
namespace av = avanzamento;
namespace pa = pannelliAvanzamento;

namespace {

// A configuration value read as a Boolean: "true" in any case or a non-zero
// number; anything else is false.
bool tapsBooleano(const QString& valore) {
    bool numero = false;
    const int n = valore.trimmed().toInt(&numero);
    return numero ? n != 0 : valore.trimmed().compare("true", Qt::CaseInsensitive) == 0;
}

}  // namespace

void TFormAvanzamentoProduzioneManuale::creaGestioneSn(QWidget* area) {
    pnlGestioneSn = new QGroupBox("Gestione Sn", area);
    pnlGestioneSn->setObjectName("pnlGestioneSn");
    auto* l = new QVBoxLayout(pnlGestioneSn);
    QToolBar* b = pa::barra(pnlGestioneSn, "barSerialiInLavorazione", "Seriali In Lavorazione");
    b->addAction("Rimuovi", this, [this] { eseguiProtetto([this] { RimuoviSnLavorati(); }); })
        ->setObjectName("actRimuoviSn");
    l->addWidget(b);
    auto* divisore = new QSplitter(Qt::Horizontal, pnlGestioneSn);
    l->addWidget(divisore, 1);

    auto* sinistra = new QWidget(divisore);
    auto* ls = new QVBoxLayout(sinistra);
    ls->setContentsMargins(0, 0, 0, 0);
    gridSn = new KvaGriglia(sinistra, "gridSn");
    gridSn->modello()->impostaColonne(
        {pa::colonna("sn_lavorato", "Serial Number Lavorato", 110, false, TipoDato::Intero),
         pa::colonna("custom_sn", "Custom Sn", 100, false, TipoDato::Testo, mostraSnCustom_),
         pa::colonna("fase", "Fase", 50, false, TipoDato::Intero),
         pa::colonna("quantita_per_etichetta", "Qta", 50, false, TipoDato::Decimale)});
    gridSn->impostaRowSet(&sn_);
    gridSn->impostaSelezioneMultipla(true);
    gridSn->impostaTrascinamento("gridSn", {"sn_lavorato"});
    gridSn->impostaGestoreRilascio([this](const PayloadRegistro& p, int) {
        if (p.registro != "FrameRegistroSN") return false;
        return RilascioSn(p);
    });
    ls->addWidget(gridSn, 1);
    gridRichieste = new KvaGriglia(sinistra, "gridRichieste");
    gridRichieste->modello()->impostaColonne(
        {pa::colonna("sn_lavorato", "Serial Number", 90, false, TipoDato::Intero),
         pa::colonna("codice_richiesta", "Richiesta", 100, false, TipoDato::Testo),
         pa::colonna("descrizione_richiesta", "Descrizione", 160, false, TipoDato::Testo),
         pa::colonna("dato_richiesta", "Dato", 100, true, TipoDato::Testo),
         pa::colonna("Note", "Note", 200, false, TipoDato::Testo)});
    gridRichieste->impostaRowSet(&richieste_);
    auto* copia = new QAction("Copia Per Tutti i Serial Numbers Lavorati", gridRichieste);
    copia->setObjectName("actCopiaPerTutti");
    gridRichieste->vista()->addAction(copia);
    gridRichieste->vista()->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(copia, &QAction::triggered, this, [this] { eseguiProtetto([this] { CopiaPerTuttiISn(); }); });
    connect(gridRichieste->modello(), &KvaRowSetModel::cellaModificata, this, [this](int riga, const QString& campo) {
        if (campo.compare("dato_richiesta", Qt::CaseInsensitive) == 0)
            eseguiProtetto([=, this] { datoRichiestaCambiato(riga); });
        modificato();
    });
    ls->addWidget(gridRichieste, 1);
    labelSnLavorati = new QLabel("Sn Lavorati : 0", sinistra);
    labelSnLavorati->setObjectName("labelSnLavorati");
    ls->addWidget(labelSnLavorati);

    auto* destra = new QWidget(divisore);
    auto* ld = new QVBoxLayout(destra);
    ld->setContentsMargins(0, 0, 0, 0);
    gridSnNc = new KvaGriglia(destra, "gridSnNc");
    ColonnaGriglia nc = pa::colonna("codice_nc", "N.C.", 80, true, TipoDato::Testo);
    nc.lookup = std::make_shared<LookupGriglia>(
        LookupGriglia{.lista = listaNc_, .colonne = {{"codice_nc", "N.C."}, {"descrizione_nc", "Descrizione N.C."}}});
    gridSnNc->modello()->impostaColonne({pa::colonna("sn_lavorato", "SN Non Conforme", 100, false, TipoDato::Intero),
                                         pa::colonna("fase", "Fase", 50, false, TipoDato::Intero), nc,
                                         pa::colonna("descrizione_nc", "Descrizione N.C.", 180, false, TipoDato::Testo)});
    gridSnNc->impostaRowSet(&snNc_);
    gridSnNc->impostaGestoreRilascio([this](const PayloadRegistro& p, int) {
        if (p.registro != "gridSn") return false;
        return RilascioSnNonConforme(p);
    });
    connect(gridSnNc->modello(), &KvaRowSetModel::cellaModificata, this, [this](int riga, const QString& campo) {
        if (campo.compare("codice_nc", Qt::CaseInsensitive) == 0) eseguiProtetto([=, this] { codiceSnNcScelto(riga); });
        modificato();
    });
    ld->addWidget(gridSnNc, 1);
    gridInfoNc = new KvaGriglia(destra, "gridInfoNc");
    gridInfoNc->modello()->impostaColonne({pa::colonna("sn_lavorato", "SN", 70, false, TipoDato::Intero),
                                           pa::colonna("codice_nc", "N.C.", 70, false, TipoDato::Testo),
                                           pa::colonna("codice_info", "codice_info", 90, false, TipoDato::Testo),
                                           pa::colonna("dato_info", "dato_info", 120, true, TipoDato::Testo)});
    gridInfoNc->impostaRowSet(&infoNc_);
    connect(gridInfoNc->modello(), &KvaRowSetModel::datiModificati, this, [this] { modificato(); });
    ld->addWidget(gridInfoNc, 1);
    pnlGestioneSn->setMinimumHeight(300);
    pnlGestioneSn->hide();
}

void TFormAvanzamentoProduzioneManuale::creaRegistroSn() {
    TFrameRegistroSpalla* r = FrameRegistroSN =
        pa::registroSn(this, FrammentoSql("sn, custom_sn, fase, quantita_per_etichetta"));
    r->AggiungiColonna("sn", "Serial Number", true, !mostraSnCustom_, 20 * 4);
    r->AggiungiColonna("custom_sn", "Custom Serial Number", false, mostraSnCustom_, 20 * 4);
    r->AggiungiColonna("fase", "Fase", false, true, 20 * 3);
    r->AggiungiColonna("quantita_per_etichetta", "Qta", false, true, 20 * 3);
    r->AggiungiFiltro("sn", "SN");
    r->ImpostaSelezioneMultipla(true);

    auto* comandi = new QWidget(this);
    auto* g = new QGridLayout(comandi);
    g->setContentsMargins(2, 2, 2, 2);
    rbSelezionaTutti = new QRadioButton("Seleziona Tutti", comandi);
    rbSelezionaTutti->setObjectName("rbSelezionaTutti");
    rbDeselezionaTutti = new QRadioButton("Deseleziona Tutti", comandi);
    rbDeselezionaTutti->setObjectName("rbDeselezionaTutti");
    rbSelezionaPrimi = new QRadioButton("Seleziona i Primi", comandi);
    rbSelezionaPrimi->setObjectName("rbSelezionaPrimi");
    rbSelezionaUltimi = new QRadioButton("Seleziona gli Ultimi", comandi);
    rbSelezionaUltimi->setObjectName("rbSelezionaUltimi");
    editPrimi = new QLineEdit(comandi);
    editPrimi->setObjectName("editPrimi");
    editUltimi = new QLineEdit(comandi);
    editUltimi->setObjectName("editUltimi");
    editPrimi->setEnabled(false);
    editUltimi->setEnabled(false);
    ckVisualizzaSnFasiPrecedenti = new QCheckBox("Visualizza SN a fasi precedenti", comandi);
    ckVisualizzaSnFasiPrecedenti->setObjectName("ckVisualizzaSnFasiPrecedenti");
    g->addWidget(rbSelezionaTutti, 0, 0);
    g->addWidget(rbDeselezionaTutti, 0, 1);
    g->addWidget(rbSelezionaPrimi, 1, 0);
    g->addWidget(editPrimi, 1, 1);
    g->addWidget(rbSelezionaUltimi, 2, 0);
    g->addWidget(editUltimi, 2, 1);
    g->addWidget(ckVisualizzaSnFasiPrecedenti, 3, 0, 1, 2);
    connect(rbSelezionaTutti, &QRadioButton::clicked, this, [this] { SelezionaTutti(); });
    connect(rbDeselezionaTutti, &QRadioButton::clicked, this, [this] { DeselezionaTutti(); });
    connect(rbSelezionaPrimi, &QRadioButton::clicked, this, [this] {
        editPrimi->setEnabled(true);
        editUltimi->setEnabled(false);
    });
    connect(rbSelezionaUltimi, &QRadioButton::clicked, this, [this] {
        editUltimi->setEnabled(true);
        editPrimi->setEnabled(false);
    });
    connect(editPrimi, &QLineEdit::textEdited, this, [this](const QString& t) { SelezionaPrimi(t); });
    connect(editUltimi, &QLineEdit::textEdited, this, [this](const QString& t) { SelezionaUltimi(t); });
    connect(ckVisualizzaSnFasiPrecedenti, &QCheckBox::toggled, this,
            [this](bool attivo) { eseguiProtetto([=, this] { VisualizzaSnFasiPrecedenti(attivo); }); });
    auto* tutti = new QAction("Seleziona Tutti", r->GetVistaGriglia());
    auto* nessuno = new QAction("Deseleziona Tutti", r->GetVistaGriglia());
    connect(tutti, &QAction::triggered, this, [this] { SelezionaTutti(); });
    connect(nessuno, &QAction::triggered, this, [this] { DeselezionaTutti(); });
    r->GetVistaGriglia()->vista()->addActions({tutti, nessuno});
    r->GetVistaGriglia()->vista()->setContextMenuPolicy(Qt::ActionsContextMenu);
    mettiSopraRegistro("dpSerialNumber", comandi);
}

void TFormAvanzamentoProduzioneManuale::impostaRegistroSn() {
    Connection& db = ConnessionePrincipale();
    const int precedente = KvaDBUtils::GetFasePrecedenteObbligatoria(db, ticket_.codiceCommessa, ticket_.fase);
    FrammentoSql condizione = FrammentoSql("codice_commessa = ") + FrammentoSql::valore(ticket_.codiceCommessa);
    if (ckVisualizzaSnFasiPrecedenti->isChecked())
        condizione += FrammentoSql(" AND fase <= ") + FrammentoSql::valore(precedente);
    else
        condizione += FrammentoSql(" AND fase >= ") + FrammentoSql::valore(precedente) + " AND fase < " +
                      FrammentoSql::valore(ticket_.fase);
    FrameRegistroSN->ImpostaCondizioneFissa(condizione);
    FrameRegistroSN->Apri();
}

void TFormAvanzamentoProduzioneManuale::VisualizzaSnFasiPrecedenti(bool attivo) {
    if (attivo && !tapsBooleano(KvaDBUtils::GetValoreConfigurazione(ConnessionePrincipale(), "SALTA_FASI",
                                                                     "AVANZAMENTO_MANUALE", "*"))) {
        Dlg::MessaggioDlg("Non è possibile avanzare SN se non presenti alla fase precedente\r\n"
                          "Impostazioni: AVANZAMENTO_MANUALE -> SALTA_FASI",
                          Dlg::TipoInformazione, Dlg::Ok);
        QSignalBlocker b(ckVisualizzaSnFasiPrecedenti);
        ckVisualizzaSnFasiPrecedenti->setChecked(false);
        return;
    }
    impostaRegistroSn();
}

// ---- selecting rows of the registry ----------------------------------------------------

void TFormAvanzamentoProduzioneManuale::selezionaRighe(int da, int a) {
    KvaGriglia* g = FrameRegistroSN->GetVistaGriglia();
    QItemSelectionModel* s = g->vista()->selectionModel();
    s->clearSelection();
    const std::vector<int> righe = g->righeVisualizzate();
    for (int i = da; i <= a && i < int(righe.size()); ++i)
        if (i >= 0) s->select(g->indiceVista(righe[size_t(i)]), QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void TFormAvanzamentoProduzioneManuale::SelezionaTutti() {
    editPrimi->setEnabled(false);
    editUltimi->setEnabled(false);
    FrameRegistroSN->CompletaCaricamento();
    selezionaRighe(0, int(FrameRegistroSN->GetVistaGriglia()->righeVisualizzate().size()) - 1);
}

void TFormAvanzamentoProduzioneManuale::DeselezionaTutti() {
    editPrimi->setEnabled(false);
    editUltimi->setEnabled(false);
    FrameRegistroSN->GetVistaGriglia()->vista()->selectionModel()->clearSelection();
}

namespace {

// N from a count edit: 1 when empty, nothing when it is not a number.
std::optional<int> tapsConteggio(const QString& testo) {
    if (testo.trimmed().isEmpty()) return 1;
    bool ok = false;
    const int n = testo.trimmed().toInt(&ok);
    if (!ok) {
        Dlg::MessaggioDlg("Inserire Il numero delle righe da selezionare", Dlg::TipoInformazione, Dlg::Ok);
        return std::nullopt;
    }
    return n;
}

}  // namespace

void TFormAvanzamentoProduzioneManuale::SelezionaPrimi(const QString& testo) {
    editUltimi->setEnabled(false);
    std::optional<int> n = tapsConteggio(testo);
    if (!n) return;
    FrameRegistroSN->CompletaCaricamento();
    const int righe = int(FrameRegistroSN->GetVistaGriglia()->righeVisualizzate().size());
    if (*n > righe) {
        Dlg::MessaggioDlg("Il numero delle righe da selezionare è superiore alle righe totali", Dlg::TipoInformazione,
                          Dlg::Ok);
        n = righe;
    }
    selezionaRighe(0, *n - 1);
}

void TFormAvanzamentoProduzioneManuale::SelezionaUltimi(const QString& testo) {
    editPrimi->setEnabled(false);
    std::optional<int> n = tapsConteggio(testo);
    if (!n) return;
    FrameRegistroSN->CompletaCaricamento();
    const int righe = int(FrameRegistroSN->GetVistaGriglia()->righeVisualizzate().size());
    if (*n > righe) {
        Dlg::MessaggioDlg("Il numero delle righe da selezionare è superiore alle righe totali", Dlg::TipoInformazione,
                          Dlg::Ok);
        n = righe;
    }
    selezionaRighe(righe - *n, righe - 1);
}

// ---- worked serials ----------------------------------------------------------------------

void TFormAvanzamentoProduzioneManuale::aggiornaContoSn() {
    labelSnLavorati->setText("Sn Lavorati : " + QString::number(sn_.rowCount()));
}

bool TFormAvanzamentoProduzioneManuale::RilascioSn(const PayloadRegistro& payload) {
    try {
        Connection& db = ConnessionePrincipale();
        const Params p{{"commessa", ticket_.codiceCommessa}, {"fase", ticket_.fase}};
        const RowSet aggiuntivi = db.query(
            "SELECT x.codice_articolo, a.descrizione_articolo FROM articoli_x_commessa x"
            " JOIN articoli a ON a.codice_articolo = x.codice_articolo"
            " JOIN classi_articolo c ON c.codice_classe_articolo = a.codice_classe_articolo"
            " WHERE x.codice_commessa = :commessa AND x.fase = :fase AND coalesce(c.genera_sn, false)"
            " ORDER BY x.id_sequenza_articolo, x.codice_articolo",
            p);
        const RowSet info = db.query("SELECT r.codice_info, d.descrizione_info FROM info_richieste_x_commessa r"
                                     " JOIN info_dati_processo d ON d.codice_info = r.codice_info"
                                     " WHERE r.codice_commessa = :commessa AND r.fase = :fase ORDER BY r.codice_info",
                                     p);
        for (int i = 0; i < payload.righe.size(); ++i) {
            const int sn = payload.valore(i, "sn").toInt();
            if (sn_.locate("sn_lavorato", sn)) continue;
            const int r = gridSn->modello()->aggiungiRiga();
            sn_.setValue(r, "sn_lavorato", sn);
            sn_.setValue(r, "custom_sn", payload.valore(i, "custom_sn").toString());
            sn_.setValue(r, "fase", payload.valore(i, "fase"));
            sn_.setValue(r, "quantita_per_etichetta", payload.valore(i, "quantita_per_etichetta"));
            gridSn->modello()->rigaCambiata(r);
            for (int a = 0; a < aggiuntivi.rowCount(); ++a) {
                const int q = richieste_.appendRow();
                richieste_.setValue(q, "sn_lavorato", sn);
                richieste_.setValue(q, "codice_articolo_aggiuntivo", aggiuntivi.value(a, "codice_articolo"));
                richieste_.setValue(q, "codice_richiesta", aggiuntivi.value(a, "codice_articolo"));
                richieste_.setValue(q, "descrizione_richiesta", aggiuntivi.value(a, "descrizione_articolo"));
                richieste_.setValue(q, "sn_aggiuntivo", -1);
            }
            for (int k = 0; k < info.rowCount(); ++k) {
                const int q = richieste_.appendRow();
                richieste_.setValue(q, "sn_lavorato", sn);
                richieste_.setValue(q, "codice_info", info.value(k, "codice_info"));
                richieste_.setValue(q, "codice_richiesta", info.value(k, "codice_info"));
                richieste_.setValue(q, "descrizione_richiesta", info.value(k, "descrizione_info"));
            }
        }
        gridRichieste->modello()->aggiorna();
    } catch (const EKvaError& e) {
        Dlg::MessaggioDlg("Errore : " + e.messaggio(), Dlg::TipoInformazione, Dlg::Ok);
    }
    SetDatiModificati(true);
    aggiornaContoSn();
    return true;
}

void TFormAvanzamentoProduzioneManuale::eliminaSnLavorato(int riga) {
    const int sn = sn_.at(riga, "sn_lavorato").asInteger();
    for (int q = richieste_.rowCount() - 1; q >= 0; --q)
        if (richieste_.at(q, "sn_lavorato").asInteger() == sn) richieste_.deleteRow(q);
    sn_.deleteRow(riga);
}

void TFormAvanzamentoProduzioneManuale::RimuoviSnLavorati() {
    if (Dlg::MessaggioDlg("Sicuro di voler togliere i seriali selezionati?\r\nVerranno ricalcolate anche le materie prime!",
                          Dlg::TipoInformazione, Dlg::Si | Dlg::No) != Dlg::EsitoSi)
        return;
    SetDatiModificati(true);
    std::vector<int> righe = gridSn->righeSelezionate();
    if (righe.empty() && gridSn->rigaCorrente() >= 0) righe.push_back(gridSn->rigaCorrente());
    std::sort(righe.begin(), righe.end());
    for (auto it = righe.rbegin(); it != righe.rend(); ++it) eliminaSnLavorato(*it);
    gridSn->modello()->aggiorna();
    gridRichieste->modello()->aggiorna();
    aggiornaContoSn();
    impostaRegistroSn();
    CalcolaMateriePrime(false);
}

void TFormAvanzamentoProduzioneManuale::datoRichiestaCambiato(int riga) {
    if (richieste_.at(riga, "codice_articolo_aggiuntivo").asString().isEmpty()) return;
    const QString dato = richieste_.at(riga, "dato_richiesta").asString().trimmed();
    bool ok = dato.isEmpty();
    const int sn = dato.isEmpty() ? -1 : dato.toInt(&ok);
    if (!ok) throw EKvaValidation("'" + dato + "' non è un valore intero valido");
    KvaRowSetModel* m = gridRichieste->modello();
    m->scrivi(riga, "sn_aggiuntivo", sn);
    if (sn == -1 || sn == 0) return;
    RowSet s = ConnessionePrincipale().query("SELECT coalesce(finito, false) AS finito FROM sn"
                                             " WHERE codice_articolo = :articolo AND sn = :sn",
                                             {{"articolo", richieste_.at(riga, "codice_articolo_aggiuntivo").asString()},
                                              {"sn", sn}});
    m->scrivi(riga, "Note",
              s.isEmpty() ? QString("Sn Inesistente per questo Articolo Aggiuntivo Serializzato")
                          : (s.at(0, "finito").asBoolean() ? QString() : QString("Articolo Aggiuntivo non finito")));
}

void TFormAvanzamentoProduzioneManuale::CopiaPerTuttiISn() {
    const int riga = gridRichieste->rigaCorrente();
    if (riga < 0 || richieste_.at(riga, "codice_info").asString().isEmpty()) return;
    ConfermaControlloAttivo();
    const QString codice = richieste_.at(riga, "codice_info").asString();
    const QVariant dato = richieste_.value(riga, "dato_richiesta");
    for (int q = 0; q < richieste_.rowCount(); ++q)
        if (richieste_.at(q, "codice_info").asString() == codice) richieste_.setValue(q, "dato_richiesta", dato);
    gridRichieste->modello()->aggiorna();
    gridRichieste->impostaRigaCorrente(riga);
    modificato();
}

// ---- serial non-conformities ---------------------------------------------------------------

bool TFormAvanzamentoProduzioneManuale::RilascioSnNonConforme(const PayloadRegistro&) {
    const int corrente = gridSn->rigaCorrente();
    if (corrente < 0) return false;
    const int r = gridSnNc->modello()->aggiungiRiga();
    snNc_.setValue(r, "sn_lavorato", sn_.value(corrente, "sn_lavorato"));
    snNc_.setValue(r, "fase", sn_.value(corrente, "fase"));
    gridSnNc->modello()->rigaCambiata(r);
    modificato();
    return true;
}

void TFormAvanzamentoProduzioneManuale::codiceSnNcScelto(int riga) {
    const QVariant codice = snNc_.value(riga, "codice_nc");
    gridSnNc->modello()->scrivi(riga, "descrizione_nc", listaNc_->descrizioneDi(codice));
    RowSet richieste = ConnessionePrincipale().query(
        "SELECT codice_info FROM info_richieste_x_nc WHERE codice_nc = :codice ORDER BY codice_info",
        {{"codice", codice.toString()}});
    const int sn = snNc_.at(riga, "sn_lavorato").asInteger();
    for (int i = 0; i < richieste.rowCount(); ++i) {
        const QString info = richieste.at(i, "codice_info").asString();
        bool presente = false;
        for (int k = 0; k < infoNc_.rowCount() && !presente; ++k)
            presente = infoNc_.at(k, "sn_lavorato").asInteger() == sn && infoNc_.at(k, "codice_info").asString() == info;
        if (presente) continue;
        const int r = infoNc_.appendRow();
        infoNc_.setValue(r, "sn_lavorato", sn);
        infoNc_.setValue(r, "fase", snNc_.value(riga, "fase"));
        infoNc_.setValue(r, "codice_nc", codice);
        infoNc_.setValue(r, "codice_info", info);
    }
    gridInfoNc->modello()->aggiorna();
}

void TFormAvanzamentoProduzioneManuale::mostraSerialNumbers(const av::Lavorazione& l) {
    sn_ = RowSet(sn_.colonne());
    richieste_ = RowSet(richieste_.colonne());
    snNc_ = RowSet(snNc_.colonne());
    infoNc_ = RowSet(infoNc_.colonne());
    for (const av::SnLavorato& s : l.sn) {
        const int r = sn_.appendRow();
        sn_.setValue(r, "sn_lavorato", s.sn);
        sn_.setValue(r, "custom_sn", s.customSn);
        sn_.setValue(r, "fase", s.fase);
        sn_.setValue(r, "quantita_per_etichetta", QVariant::fromValue(s.quantitaPerEtichetta));
    }
    for (const av::RichiestaSn& q : l.richieste) {
        const int r = richieste_.appendRow();
        richieste_.setValue(r, "sn_lavorato", q.sn);
        richieste_.setValue(r, "codice_articolo_aggiuntivo", q.codiceArticoloAggiuntivo);
        richieste_.setValue(r, "codice_info", q.codiceInfo);
        richieste_.setValue(r, "codice_richiesta", q.codiceRichiesta);
        richieste_.setValue(r, "descrizione_richiesta", q.descrizioneRichiesta);
        richieste_.setValue(r, "dato_richiesta", q.datoRichiesta);
        richieste_.setValue(r, "sn_aggiuntivo", q.snAggiuntivo);
        richieste_.setValue(r, "Note", q.note);
    }
    for (const av::SnNonConforme& n : l.snNonConformi) {
        const int r = snNc_.appendRow();
        snNc_.setValue(r, "sn_lavorato", n.sn);
        snNc_.setValue(r, "fase", n.fase);
        snNc_.setValue(r, "codice_nc", n.codiceNc);
        snNc_.setValue(r, "descrizione_nc", n.descrizioneNc);
    }
    for (const av::InfoNc& i : l.infoNc) {
        const int r = infoNc_.appendRow();
        infoNc_.setValue(r, "sn_lavorato", i.sn);
        infoNc_.setValue(r, "fase", i.fase);
        infoNc_.setValue(r, "codice_nc", i.codiceNc);
        infoNc_.setValue(r, "codice_info", i.codiceInfo);
        infoNc_.setValue(r, "dato_info", i.datoInfo);
    }
    for (KvaGriglia* g : {gridSn, gridRichieste, gridSnNc, gridInfoNc}) g->modello()->aggiorna();
    aggiornaContoSn();
}
